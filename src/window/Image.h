#pragma once
// A picture control: draws its picture unscaled from its top-left corner and can act as a
// picture-button. A click is a press of the left button over the picture and its release over
// the same picture; OnClick runs at the release, through the application's dispatch. A release
// elsewhere runs nothing, the second press of a double click is ignored (so a double click is one
// click), other buttons do nothing, and the picture never changes when pressed or pointed at.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/Graphics.h"

namespace kzm {

class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString picture READ PictureResource WRITE SetPictureResource)
    Q_PROPERTY(bool autoSize READ AutoSize WRITE SetAutoSize)

public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

    // Null while the control shows no picture.
    TGraphic* Picture() const { return picture_.get(); }
    void SetPicture(std::unique_ptr<TGraphic> picture);
    // The resource the picture was read from (a stored picture block).
    QString PictureResource() const { return resource_; }
    void SetPictureResource(const QString& path);

    // When on, the control takes the size of its picture.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Receives the control itself as the sender.
    std::function<void(QObject* sender)> OnClick;
    // Runs OnClick as a click's release does, through the application's dispatch; nothing when
    // there is no OnClick. Also the press action that assistive technology offers.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FitToPicture();

    std::unique_ptr<TGraphic> picture_;
    QString resource_;
    bool autoSize_ = false;
    bool leftPressed_ = false;
};

}  // namespace kzm
