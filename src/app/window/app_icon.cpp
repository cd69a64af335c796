#include "app/window/app_icon.h"

namespace dravnik::app {

QIcon appIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 64, 256}) {
        icon.addFile(QStringLiteral(":/dravnik/icons/dravnik-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace dravnik::app
