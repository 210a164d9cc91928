/*
 * Handles SMS templates kept as one file per template in a folder for each login. A modal editor
 * dialog lets the user name and write a template and reports through bResult whether OK was
 * pressed; EditTemplate and SaveNewTemplate wrap it. The embedded list view rebuilds lstTemplate
 * from the folder in LoadList and binds its Name, Text and Date lists to the grid as columns.
 * Every file change is therefore followed by a reload or by a matching row removal. Own changes go
 * through TemplatesChanged, and Start reloads only when m_templatesChanged reports a pending
 * change or the list is empty.
 */
#include "messaging/views/templates.h"

#include "widgets/named.h"

#include "core/veluralng.h"
#include "messaging/templatefiles.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "service/session.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/workingcolor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Translation sections: one for the editor dialog and one for the list view.
const QString kEditSection = QStringLiteral("TemplateEdit");
const QString kViewSection = QStringLiteral("TemplateSms");

// The duplicate warning text comes from the PhoneBook section, under its key as spelled.
void ShowDuplicate(QWidget* parent) {
    QMessageBox::warning(parent, GetWinTitle(),
                         LangString(QStringLiteral("PhoneBook"), QStringLiteral("IsDublicate"),
                                    QStringLiteral("This value is already present in the list "
                                                   "and will not be used")));
}

void ShowWriteFailed(QWidget* parent, const QString& name) {
    QMessageBox::warning(parent, GetWinTitle(),
                         FormatLangText(LangString(kEditSection, QStringLiteral("ErrWrite"),
                                                   QStringLiteral("The template \"%s\" could "
                                                                  "not be saved.")),
                                        {name}));
}

} // namespace

// --- Editor -----------------------------------------------------------------------

TfrmTemplateEdit::TfrmTemplateEdit(QWidget* parent) : QDialog(parent) {
    // TranslateForm runs at the end of the constructor, once every named widget exists, so their
    // English captions can be replaced.
    setObjectName(QStringLiteral("frmTemplateEdit"));
    setWindowTitle(QStringLiteral("Template"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Named(new QLabel(QStringLiteral("Template name"), this), "lblName"));
    edtName = Named(new QLineEdit(this), "edtName");
    // The name field is filtered so that Enter is handled in eventFilter instead of closing the
    // dialog through the default button.
    edtName->installEventFilter(this);
    layout->addWidget(edtName);
    lblText = Named(new QLabel(QStringLiteral("SMS text"), this), "lblText");
    layout->addWidget(lblText);
    mmText = Named(new TMemo(this), "mmText");
    mmText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The check sees the whole current text together with the typed character, so ProKeyAllowed
    // can judge the key against what is already there.
    mmText->keyAllowed = [this](QChar typed) {
        return ProKeyAllowed(mmText->toPlainText(), typed);
    };
    mmText->setMinimumSize(360, 140);
    layout->addWidget(mmText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = Named(new QPushButton(QStringLiteral("OK"), this), "btnOk");
    btnOk->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmTemplateEdit::UpdateOk);
    connect(mmText, &QPlainTextEdit::textChanged, this, &TfrmTemplateEdit::TextChanged);
    connect(btnOk, &QPushButton::clicked, this, &TfrmTemplateEdit::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this, kEditSection);
    // Run once so the caption, the colour and the OK button match the empty text. EditTemplate's
    // setPlainText then fires textChanged again with the real text.
    TextChanged();
}

bool TfrmTemplateEdit::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter and Return in the name field are taken. Every other key and watched object falls
    // through to QDialog.
    if (watched == edtName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With a text to save, Enter saves, as in any dialog; without one
            // it leads on to the text.
            if (btnOk->isEnabled())
                btnOk->click();
            else
                mmText->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Each edit updates the counter caption and works out bOverflow through CalcSmsParts. Overflowing
// text turns red and gets a tooltip. UpdateOk must run after bOverflow is set, since it reads that
// flag.
void TfrmTemplateEdit::TextChanged() {
    const QString text = mmText->toPlainText();
    lblText->setText(TemplateCounterCaption(text));
    bOverflow = CalcSmsParts(text).overflow;
    QPalette palette = mmText->palette();
    SetWorkingColor(palette, QPalette::Text,
                    bOverflow ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    mmText->setPalette(palette);
    mmText->setToolTip(bOverflow ? TooLongHint() : QString());
    UpdateOk();
}

// OK needs a name and a text that are each more than blanks, and a text that does not overflow. A
// name of only spaces keeps OK disabled.
void TfrmTemplateEdit::UpdateOk() {
    btnOk->setEnabled(!edtName->text().trimmed().isEmpty() &&
                      !mmText->toPlainText().trimmed().isEmpty() && !bOverflow);
}

// bResult is set only here, so Cancel or closing the window leaves it false. CheckTemplateName
// returns an empty string for an acceptable name. Any other result keeps the dialog open with the
// focus on the name.
void TfrmTemplateEdit::OkClicked() {
    if (edtName->text().trimmed().isEmpty() || mmText->toPlainText().isEmpty())
        return;
    // A name becomes a file name: one that would leave the folder or that the
    // file system refuses is told here, while the text is still in the editor.
    if (!CheckTemplateName(edtName->text()).isEmpty()) {
        QMessageBox::warning(
            this, GetWinTitle(),
            FormatLangText(LangString(kEditSection, QStringLiteral("ErrName"),
                                      QStringLiteral("\"%s\" cannot be a template name: a name "
                                                     "may not contain / or \\, start with a dot "
                                                     "or be longer than 250 characters.")),
                           {edtName->text()}));
        edtName->setFocus();
        return;
    }
    bResult = true;
    accept();
}

// The outputs are written only after OK. The name is returned as typed, blanks included, without
// trimming.
bool EditTemplate(QWidget* parent, const QString& name, const QString& text, QString* newName,
                  QString* newText) {
    TfrmTemplateEdit editor(parent);
    editor.edtName->setText(name);
    editor.mmText->setPlainText(text);
    editor.exec();
    if (!editor.bResult)
        return false;
    *newName = editor.edtName->text();
    *newText = editor.mmText->toPlainText();
    return true;
}

// Returns the saved name, or an empty string when the user cancels, the file already exists or
// writing fails. An existing file is never overwritten here, so an empty result means nothing was
// written.
QString SaveNewTemplate(QWidget* parent, const QString& login, const QString& name,
                        const QString& text) {
    QString newName, newText;
    if (!EditTemplate(parent, name, text, &newName, &newText))
        return {};
    EnsureTemplateFolder(login);
    const QString path = TemplateFilePath(login, newName);
    if (QFileInfo::exists(path)) {
        ShowDuplicate(parent);
        return {};
    }
    if (!WriteTemplate(path, newText)) {
        ShowWriteFailed(parent, newName);
        return {};
    }
    return newName;
}

// --- View ---------------------------------------------------------------------------

TfrmTemplateSms::TfrmTemplateSms(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmTemplateSms"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = Named(new QLabel(QStringLiteral("SMS Templates"), this), "lblTitle");
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    layout->addWidget(lblTitle);
    auto* links = new QHBoxLayout;
    lblAdd = Named(new TLinkLabel(QStringLiteral("Add"), this), "lblAdd");
    lblRemove = Named(new TLinkLabel(QStringLiteral("Remove"), this), "lblRemove");
    links->addWidget(lblAdd);
    links->addSpacing(16);
    links->addWidget(lblRemove);
    links->addStretch();
    layout->addLayout(links);

    vstTemplates = Named(new TCheckGrid(this), "vstTemplates");
    TCheckGridModel* model = vstTemplates->gridModel();
    // The grid reads its cells straight from lstTemplate's Name, Text and Date lists, and sorts
    // the date column as dates.
    model->setColumns({{QStringLiteral("Template name"), &lstTemplate.Name, {}},
                       {QStringLiteral("Template text"), &lstTemplate.Text, {}},
                       {QStringLiteral("Date"), &lstTemplate.Date, {}, TSortKind::Date}},
                      0);
    model->setFirstSortOrder(Qt::DescendingOrder);
    vstTemplates->setColumnWidth(0, 180);
    vstTemplates->setColumnWidth(1, 240);
    vstTemplates->horizontalHeader()->setStretchLastSection(true);
    // A custom context menu policy makes right-clicks reach ShowMenu through
    // customContextMenuRequested.
    vstTemplates->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(vstTemplates, 1);
    lblFooter = Named(new QLabel(this), "lblFooter");
    layout->addWidget(lblFooter);
    // The footer reads, for example, "Total 5", or "Total 5, checked 2" once any row is checked.
    vstTemplates->setFooter(lblFooter, [this] {
        TCheckGridModel* m = vstTemplates->gridModel();
        QString text = LangString(QStringLiteral("messages"), QStringLiteral("lblTotal"),
                                  QStringLiteral("Total")) +
                       u' ' + QString::number(m->recordCount());
        if (m->checkedCount() > 0)
            text += QStringLiteral(", ") +
                    LangString(QStringLiteral("messages"), QStringLiteral("lblChecked"),
                               QStringLiteral("checked")) +
                    u' ' + QString::number(m->checkedCount());
        return text;
    });

    pmTemplates = new QMenu(this);
    pmTemplates->setObjectName(QStringLiteral("pmTemplates"));
    // Each action is given an object name, so TranslateForm can find and translate its caption.
    mnuAddTemplate = pmTemplates->addAction(QStringLiteral("Add template"));
    mnuAddTemplate->setObjectName(QStringLiteral("mnuAddTemplate"));
    mnuChangeTemplate = pmTemplates->addAction(QStringLiteral("Change template"));
    mnuChangeTemplate->setObjectName(QStringLiteral("mnuChangeTemplate"));
    mnuRemoveTemplate = pmTemplates->addAction(QStringLiteral("Remove template"));
    mnuRemoveTemplate->setObjectName(QStringLiteral("mnuRemoveTemplate"));
    mnuSendSms = pmTemplates->addAction(QStringLiteral("Send sms"));
    mnuSendSms->setObjectName(QStringLiteral("mnuSendSms"));

    connect(lblAdd, &TLinkLabel::clicked, this, &TfrmTemplateSms::AddTemplate);
    connect(mnuAddTemplate, &QAction::triggered, this, &TfrmTemplateSms::AddTemplate);
    connect(mnuChangeTemplate, &QAction::triggered, this, &TfrmTemplateSms::ChangeTemplate);
    connect(mnuRemoveTemplate, &QAction::triggered, this, &TfrmTemplateSms::RemoveTemplate);
    connect(mnuSendSms, &QAction::triggered, this, &TfrmTemplateSms::SendTemplate);
    connect(lblRemove, &TLinkLabel::clicked, this, &TfrmTemplateSms::RemoveChecked);
    connect(vstTemplates, &QWidget::customContextMenuRequested, this, &TfrmTemplateSms::ShowMenu);
    connect(vstTemplates, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { EditByDoubleClick(vstTemplates->recordAt(index)); });
    // Changes in the checked count keep the Remove link's state in step, through UpdateFooter.
    connect(model, &TCheckGridModel::countsChanged, this, &TfrmTemplateSms::UpdateFooter);
    UpdateFooter();
}

void TfrmTemplateSms::Start() {
    // The form and the three column headers are translated on every Start, before the account
    // check.
    TranslateForm(this, kViewSection);
    TCheckGridModel* model = vstTemplates->gridModel();
    model->setHeaderData(
        0, Qt::Horizontal,
        LangString(kViewSection, QStringLiteral("column0"), QStringLiteral("Template name")),
        Qt::DisplayRole);
    model->setHeaderData(
        1, Qt::Horizontal,
        LangString(kViewSection, QStringLiteral("column1"), QStringLiteral("Template text")),
        Qt::DisplayRole);
    model->setHeaderData(
        2, Qt::Horizontal,
        LangString(kViewSection, QStringLiteral("column2"), QStringLiteral("Date")),
        Qt::DisplayRole);
    // Without an account session the whole view is disabled and the list is left as it was. The
    // folder is made sure of before any listing.
    if (!TServiceSession(m_strLogin, m_strPassword).HasAccount()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    EnsureTemplateFolder(m_strLogin);
    if (m_templatesChanged.Take() || lstTemplate.IsEmpty())
        LoadList();
}

// The bool argument is not used. Both the rows and the grid's record count are emptied.
void TfrmTemplateSms::ClearList(bool) {
    lstTemplate.Clear();
    vstTemplates->gridModel()->setRecordCount(0);
}

// focusName is matched while the rows are added. The row index is the count taken just before
// AddRow, for example 0 for the first template. The columns are set again with their current,
// possibly translated captions, and only then is the record count set.
void TfrmTemplateSms::LoadList(const QString& focusName) {
    TCheckGridModel* model = vstTemplates->gridModel();
    lstTemplate.Clear();
    int focus = -1;
    for (const TTemplateInfo& info : ListTemplates(m_strLogin)) {
        const TTemplateText read = ReadTemplate(TemplateFilePath(m_strLogin, info.name));
        if (info.name == focusName)
            focus = int(lstTemplate.Count());
        lstTemplate.AddRow({QStringLiteral("0"), info.name, TemplateListText(read.lines),
                            info.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
    // A fresh list is shown in the folder's order, without a sort mark.
    model->setColumns({{model->gridColumn(0).caption, &lstTemplate.Name, {}},
                       {model->gridColumn(1).caption, &lstTemplate.Text, {}},
                       {model->gridColumn(2).caption, &lstTemplate.Date, {}, TSortKind::Date}},
                      0);
    model->setRecordCount(int(lstTemplate.Count()));
    if (focus >= 0)
        vstTemplates->setFocusedRecord(focus);
    // A pending change is taken here, since the list now matches the folder and Start need not
    // load it again.
    m_templatesChanged.Take();
    UpdateFooter();
}

void TfrmTemplateSms::UpdateFooter() {
    lblRemove->setEnabled(vstTemplates->gridModel()->checkedCount() > 0);
}

// The account is told that templates changed, and then m_templatesChanged is taken, so the next
// Start does not reload for this change. Each caller updates the rows itself.
void TfrmTemplateSms::TemplatesChanged() {
    Account().Changed(TAccount::TData::Templates);
    m_templatesChanged.Take();
}

void TfrmTemplateSms::AddTemplate() {
    if (SaveNewTemplate(this, m_strLogin, {}, {}).isEmpty())
        return;
    TemplatesChanged();
    LoadList();
}

// Only a rename onto a file that already exists counts as a duplicate; keeping the same name
// overwrites the file. For example, renaming "a" to "b" checks for "b", reads the encoding of "a"
// and writes "b". No old file is removed here.
bool TfrmTemplateSms::WriteAfterEdit(const QString& oldName, const QString& newName,
                                     const QString& text) {
    EnsureTemplateFolder(m_strLogin);
    const QString path = TemplateFilePath(m_strLogin, newName);
    if (newName != oldName && QFileInfo::exists(path)) {
        ShowDuplicate(this);
        return false;
    }
    // A changed template keeps the encoding its file was written in.
    const TTemplateText old = ReadTemplate(TemplateFilePath(m_strLogin, oldName));
    if (!WriteTemplate(path, text, old.encoding)) {
        ShowWriteFailed(this, newName);
        return false;
    }
    TemplatesChanged();
    return true;
}

void TfrmTemplateSms::ChangeTemplate() {
    // An unreadable file, a cancelled edit or an edit with no change leaves everything as it was.
    // The new name gets the focus only when it differs from the old one.
    const int record = vstTemplates->focusedRecord();
    if (record < 0)
        return;
    const QString name = lstTemplate.Name.at(record);
    const TTemplateText read = ReadTemplate(TemplateFilePath(m_strLogin, name));
    if (!read.ok)
        return;
    const QString text = read.lines.join(u'\n');
    QString newName, newText;
    if (!EditTemplate(this, name, text, &newName, &newText) || (newName == name && newText == text))
        return;
    // Saved under the new name; the old file stays (a copy under a new name).
    if (WriteAfterEdit(name, newName, newText))
        LoadList(newName != name ? newName : QString());
}

// A rename made here removes the old file after the new one has been written, so the template
// moves instead of being copied. The list then focuses the new name.
void TfrmTemplateSms::EditByDoubleClick(int record) {
    if (record < 0)
        return;
    const QString name = lstTemplate.Name.at(record);
    const TTemplateText read = ReadTemplate(TemplateFilePath(m_strLogin, name));
    QString newName, newText;
    if (!EditTemplate(this, name, read.lines.join(u'\n'), &newName, &newText))
        return;
    if (!WriteAfterEdit(name, newName, newText))
        return;
    if (newName != name)
        QFile::remove(TemplateFilePath(m_strLogin, name));
    LoadList(newName);
}

void TfrmTemplateSms::RemoveTemplate() {
    // The row is dropped only once its file is really gone. The grid is told of that single
    // record, not reloaded.
    const int record = vstTemplates->focusedRecord();
    if (record < 0 || !QFile::remove(TemplateFilePath(m_strLogin, lstTemplate.Name.at(record))))
        return;
    lstTemplate.DeleteRow(record);
    vstTemplates->gridModel()->recordsRemoved({record});
    TemplatesChanged();
    UpdateFooter();
}

void TfrmTemplateSms::RemoveChecked() {
    const std::vector<int> checked = vstTemplates->gridModel()->checkedRecords();
    if (checked.empty())
        return;
    // The question defaults to No. Files that fail to be removed are skipped, and the reload
    // afterwards shows whatever is still in the folder.
    if (QMessageBox::question(this, GetWinTitle(),
                              LangString(kViewSection, QStringLiteral("msgDel"),
                                         QStringLiteral("Are you sure you want to delete the "
                                                        "checked templates?")),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    for (const int record : checked)
        QFile::remove(TemplateFilePath(m_strLogin, lstTemplate.Name.at(record)));
    TemplatesChanged();
    LoadList();
}

void TfrmTemplateSms::SendTemplate() {
    const int record = vstTemplates->focusedRecord();
    if (record < 0)
        return;
    // The text as the template holds it, line breaks included: the list's
    // one-line text ends with a blank that would cost a character.
    const TTemplateText read =
        ReadTemplate(TemplateFilePath(m_strLogin, lstTemplate.Name.at(record)));
    // The text goes out through SendByTemplate only when the file could be read.
    if (read.ok)
        Q_EMIT SendByTemplate(read.lines.join(u'\n'));
    else
        LoadList(); // the file has gone: so does its row
}

void TfrmTemplateSms::ShowMenu(const QPoint& pos) {
    const QModelIndex index = vstTemplates->indexAt(pos);
    // Change, Remove and Send are offered only when the right-click lands on a selected row; Add
    // is always offered. The click point is mapped from the viewport to screen coordinates for the
    // popup.
    const bool onRow = index.isValid() &&
                       vstTemplates->selectionModel()->isRowSelected(index.row(), QModelIndex());
    mnuChangeTemplate->setEnabled(onRow);
    mnuRemoveTemplate->setEnabled(onRow);
    mnuSendSms->setEnabled(onRow);
    pmTemplates->popup(vstTemplates->viewport()->mapToGlobal(pos));
}
