#pragma once

class QCoreApplication;

namespace dravnik::app {

// Qt's own texts (file dialogs, Yes and No, Cancel) in Ukrainian, like the
// rest of the window. Without Debian's translations the window still works,
// in Qt's English, and standard error says what to install.
void installUkrainianQtTexts(QCoreApplication& application);

} // namespace dravnik::app
