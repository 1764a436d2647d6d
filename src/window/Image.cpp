#include "window/Image.h"

#include <QMouseEvent>
#include <QPainter>

#include "window/Application.h"
#include "window/PictureResource.h"
#include "window/QtCanvas.h"

namespace kzm {

TImage::TImage(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

TImage::~TImage() = default;

void TImage::SetPicture(std::unique_ptr<TGraphic> picture) {
    picture_ = std::move(picture);
    if (picture_) picture_->OnChange = [this] { update(); };
    FitToPicture();
    update();
}

void TImage::SetPictureResource(const QString& path) {
    SetPicture(path.isEmpty() ? nullptr : LoadPictureBlock(path));
    resource_ = path;
}

void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    FitToPicture();
}

void TImage::FitToPicture() {
    if (autoSize_ && picture_ && !picture_->IsEmpty()) resize(picture_->Width(), picture_->Height());
}

void TImage::paintEvent(QPaintEvent*) {
    if (!picture_ || picture_->IsEmpty()) return;
    QPainter painter(this);
    TQtCanvas canvas(painter);
    picture_->Draw(canvas, TRect{0, 0, picture_->Width(), picture_->Height()});
}

void TImage::mousePressEvent(QMouseEvent* event) {
    // The toolkit sends every mouse event to this control until the button is released, so the
    // release of this press comes here even when it happens elsewhere.
    // Where the toolkit sends the second press of a double click as a press too, it marks it; that
    // press belongs to the double click and is ignored like it.
    if (event->button() == Qt::LeftButton && !(event->flags() & Qt::MouseEventCreatedDoubleClick)) leftPressed_ = true;
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool clicked = leftPressed_ && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (clicked) Click();
}

void TImage::Click() {
    if (OnClick && Application) Application->Dispatch([this] { OnClick(this); });
}

void TImage::mouseDoubleClickEvent(QMouseEvent*) {
    // Deliberately not a press: the release that follows finds no press and runs nothing.
}

}  // namespace kzm
