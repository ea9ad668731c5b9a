#include "ApplicationIdentity.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "ProjectIcon.h"

void SetApplicationIdentity(QApplication& Application) {
    QCoreApplication::setApplicationName(QStringLiteral("VelmarSkyrift"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.VelmarSkyrift.FormViewer"));
    QIcon Icon;
    for (uint32_t Size : skyrift::kWindowIconSizes) {
        const std::vector<uint32_t> Pixels = skyrift::DrawProjectIcon(Size);
        const QImage Image(reinterpret_cast<const uchar*>(Pixels.data()), int(Size), int(Size), int(Size) * 4,
                           QImage::Format_ARGB32);
        Icon.addPixmap(QPixmap::fromImage(Image));  // a deep copy: Pixels may go
    }
    Application.setWindowIcon(Icon);
}
