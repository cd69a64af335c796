#pragma once

#include "core/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace dravnik::app {

// The operator's boxes and file dialogs, titled with the application's name
// and held modal over the main window.
class QtDialogs final : public core::Dialogs {
public:
    void setParent(QWidget* window) { m_parent = window; }
    QWidget* parent() const { return m_parent; }
    // A stop signal closes the console as the close box would, without
    // asking: the next question is answered Yes, and messages until then go
    // to standard error.
    void answerNextYes() { m_answerNextYes = true; }

    void message(std::string_view text, core::MessageKind kind) override;
    // Yes is the default and Escape answers No; closing the box is no No.
    bool confirm(std::string_view text) override;
    std::optional<std::string> chooseSaveFile(const core::FileDialogOptions& options) override;
    std::optional<std::string> chooseOpenFile(const core::FileDialogOptions& options) override;
    std::optional<AckChoice> chooseAcknowledgement(std::string_view what,
                                                   const std::vector<std::string>& dispositions) override;

private:
    std::optional<std::string> chooseFile(const core::FileDialogOptions& options, bool save);

    QPointer<QWidget> m_parent;
    bool m_answerNextYes = false;
};

} // namespace dravnik::app
