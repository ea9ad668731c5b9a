// Build-time tool: writes the programs' icon as a PNG of the given size.
//   skyrift_icon_png <size> <file.png>
#include <cstdio>
#include <cstdlib>

#include <QImage>

#include "ProjectIcon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <size> <file.png>\n", argv[0]);
        return 2;
    }
    const long size = std::strtol(argv[1], nullptr, 10);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "%s: size must be 1 to 1024\n", argv[0]);
        return 2;
    }
    const std::vector<uint32_t> pixels = skyrift::DrawProjectIcon(static_cast<uint32_t>(size));
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), int(size), int(size), int(size) * 4,
                       QImage::Format_ARGB32);
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
