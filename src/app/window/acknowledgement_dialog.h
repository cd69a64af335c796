#pragma once

#include "core/dialogs.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace dravnik::app {

// "Підтвердження": what was done about an alarm (or all of them), picked
// from the desk's list of dispositions, and a comment.
class AcknowledgementDialog final : public QDialog {
    Q_OBJECT
public:
    AcknowledgementDialog(const std::string& what, const std::vector<std::string>& dispositions, QWidget* parent);

    core::Dialogs::AckChoice choice() const;

private:
    QComboBox* m_disposition;
    QLineEdit* m_comment;
};

} // namespace dravnik::app
