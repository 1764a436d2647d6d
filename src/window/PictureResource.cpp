/*
 * Reads a whole file into memory and has the picture registry build the graphic; an unreadable
 * file or unknown class raises, so the result is never null.
 */
#include "window/PictureResource.h"

#include <QFile>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace kzm {

std::unique_ptr<TGraphic> LoadPictureBlock(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Exception("Picture resource missing: " + path.toStdString());
    const QByteArray bytes = file.readAll();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), size_t(bytes.size()));
    // Rewound because writing left the position at the end.
    stream.SetPosition(0);
    auto picture = TPicture::ReadPictureBlock(stream);
    if (!picture) throw Exception("Picture resource of an unregistered class: " + path.toStdString());
    return picture;
}

}  // namespace kzm
