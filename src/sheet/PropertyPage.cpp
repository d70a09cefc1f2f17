/*
 * Implements the base of a settings-sheet page and a page that only shows its caption. A page
 * builds its controls lazily: CreatePageWindow marks the page as having a window and then calls
 * OnInitDialog, only on the first call. The message-box helpers hold a BoxOwner scope over the
 * sheet's handle for as long as each box is open.
 */
#include "sheet/PropertyPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/window/ControlId.h"
#include "sheet/PageSheet.h"

CPropertyPage::CPropertyPage(PageSheet& sheet, PageKind kind) : m_sheet(sheet), m_kind(kind) {
    setObjectName(Caption());
}

void CPropertyPage::CreatePageWindow() {
    if (m_bHasWindow) return;
    // The flag is set before OnInitDialog runs, so a call that reaches CreatePageWindow again from
    // inside it returns at once instead of building the controls twice.
    m_bHasWindow = true;
    OnInitDialog();
}

QWidget* CPropertyPage::Control(int id) const { return ormidon::FindControl(this, id); }

ormidon::MessageBoxOwnerScope CPropertyPage::BoxOwner() const {
    return ormidon::MessageBoxOwnerScope(m_sheet.Handle());
}

int CPropertyPage::ShowMessage(uint32_t stringId, uint32_t flags) {
    const ormidon::MessageBoxOwnerScope owner = BoxOwner();
    return ormidon::ShowMessage(stringId, flags);
}

int CPropertyPage::ShowMessageText(const std::string& text, uint32_t flags) {
    const ormidon::MessageBoxOwnerScope owner = BoxOwner();
    return ormidon::ShowMessageText(text, flags);
}

void CPlaceholderPage::OnInitDialog() {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Caption(), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
