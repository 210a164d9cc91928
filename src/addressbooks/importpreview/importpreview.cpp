/*
 * Builds the import preview dialog and drives its two reads. The constructor lays out the controls
 * and starts the sample read. ShowSample fills the table, guesses a layout, lays any stored choice
 * for the same column layout over it, and starts the full count. Each change of phone column,
 * header or taken columns updates m_layout, redraws through ShowLayout and starts a new count,
 * which cancels the one before. The token from m_latest lets only the newest count's progress and
 * result reach the controls. accept stores the layout under the file's layout key before it
 * closes.
 */
#include "addressbooks/importpreview/importpreview.h"

#include "widgets/named.h"

#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "widgets/widgetmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The language section of the dialog's texts.
const QString kSection = QStringLiteral("Import");
// Where the last choice of each column layout is kept.
const QString kLayoutSection = QStringLiteral("ImportLayout");

} // namespace

TfrmImportPreview::TfrmImportPreview(const QString& path, TListKind kind, QWidget* parent,
                                     const TImportTarget& target)
    : QDialog(parent), m_path(path), m_kind(kind), m_target(target) {
    setObjectName(QStringLiteral("frmImportPreview"));
    setWindowTitle(LangString(kSection, QStringLiteral("WinTitle"), QStringLiteral("Import")));
    resize(760, 540);

    lblFile = Named(new QLabel(QDir::toNativeSeparators(path), this), "lblFile");
    MarkShowsData(lblFile);
    tblPreview = Named(new QTableWidget(this), "tblPreview");
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionMode(QAbstractItemView::NoSelection);
    tblPreview->setFocusPolicy(Qt::NoFocus);
    cbPhoneColumn = Named(new QComboBox(this), "cbPhoneColumn");
    // Its items are the file's own column captions.
    MarkShowsData(cbPhoneColumn);
    auto* lblPhoneColumn = Named(new QLabel(LangString(kSection, QStringLiteral("lblPhoneColumn"),
                                                       QStringLiteral("Phone column:")),
                                            this),
                                 "lblPhoneColumn");
    lblPhoneColumn->setBuddy(cbPhoneColumn);
    chbHeader = Named(new QCheckBox(LangString(kSection, QStringLiteral("chbHeader"),
                                               QStringLiteral("The first row names the columns")),
                                    this),
                      "chbHeader");
    auto* lblColumns =
        Named(new QLabel(LangString(kSection, QStringLiteral("lblColumns"),
                                    QStringLiteral("Columns taken, in file order: the name (%2%), "
                                                   "then %3%, %4% and on:")),
                         this),
              "lblColumns");
    lstColumns = Named(new QListWidget(this), "lstColumns");
    lstColumns->setAccessibleName(lblColumns->text());
    lstColumns->setMaximumHeight(110);
    // A phones-only target takes no other columns, so the column list and its label are hidden.
    lblColumns->setVisible(!m_target.phonesOnly);
    lstColumns->setVisible(!m_target.phonesOnly);
    // Columns past the most an import takes are named, not silently dropped.
    lblLeftOut = Named(new QLabel(this), "lblLeftOut");
    lblLeftOut->setWordWrap(true);
    lblLeftOut->hide();
    lblSummary = Named(new QLabel(this), "lblSummary");
    lblSummary->setWordWrap(true);
    prbRead = Named(new QProgressBar(this), "prbRead");
    btnBox = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                   "btnBox");
    // OK stays off until a count ends Ok with at least one contact (see ShowCount).
    btnBox->button(QDialogButtonBox::Ok)->setEnabled(false);

    auto* choice = new QHBoxLayout;
    choice->addWidget(lblPhoneColumn);
    choice->addWidget(cbPhoneColumn, 1);
    choice->addSpacing(16);
    choice->addWidget(chbHeader);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(tblPreview, 1);
    layout->addLayout(choice);
    layout->addWidget(lblColumns);
    layout->addWidget(lstColumns);
    layout->addWidget(lblLeftOut);
    layout->addWidget(lblSummary);
    layout->addWidget(prbRead);
    layout->addWidget(btnBox);

    connect(btnBox, &QDialogButtonBox::accepted, this, &TfrmImportPreview::accept);
    connect(btnBox, &QDialogButtonBox::rejected, this, &TfrmImportPreview::reject);
    connect(cbPhoneColumn, &QComboBox::currentIndexChanged, this, [this](int index) {
        // m_filling skips the signals that ShowLayout's own rebuild fires. Without it, each redraw
        // would rewrite the layout and start another count. The index is -1 after clear().
        if (m_filling || index < 0)
            return;
        // The old phone column is taken like any other; the new one no more.
        const int old = m_layout.phoneColumn;
        m_layout.phoneColumn = index;
        m_layout.columns.removeAll(index);
        if (!m_layout.columns.contains(old))
            m_layout.columns.append(old);
        // Sorting keeps file order, since the first taken column is the name. For example, with
        // phone 0 and columns {1, 2}, choosing column 2 gives phone 2 and columns {1, 0}, which
        // sort to {0, 1}.
        std::sort(m_layout.columns.begin(), m_layout.columns.end());
        ShowLayout();
        StartCount();
    });
    connect(chbHeader, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_filling)
            return;
        m_layout.header = checked;
        ShowLayout();
        StartCount();
    });
    connect(lstColumns, &QListWidget::itemChanged, this, [this] {
        if (m_filling)
            return;
        // The whole list is read back. Each item carries its column in UserRole, and the phone
        // column has no item, so it can never become taken.
        ReadLayoutFromControls();
        ShowLayout();
        StartCount();
    });
    StartSample();
}

TfrmImportPreview::~TfrmImportPreview() {
    CancelRead();
}

bool TfrmImportPreview::Run(QWidget* parent, const QString& path, TListKind kind,
                            TImportContacts* contacts, const TImportTarget& target) {
    TfrmImportPreview dialog(path, kind, parent, target);
    // SampleRead also fires on success; only an error shows the box and closes the dialog.
    connect(&dialog, &TfrmImportPreview::SampleRead, &dialog, [&dialog] {
        if (dialog.Error().isEmpty())
            return;
        QMessageBox::warning(&dialog, GetWinTitle(), dialog.Error());
        dialog.reject();
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *contacts = dialog.Contacts();
    return true;
}

void TfrmImportPreview::CancelRead() {
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

void TfrmImportPreview::StartSample() {
    m_reading = true;
    prbRead->setRange(0, 0);
    lblSummary->setText(
        LangString(kSection, QStringLiteral("Reading"), QStringLiteral("Reading the file...")));
    RunLatestOnPool(
        this, m_latest, [path = m_path, kind = m_kind] { return ReadImportSample(path, kind); },
        [this](TImportSample sample) { ShowSample(sample); });
}

void TfrmImportPreview::ShowSample(const TImportSample& sample) {
    m_reading = false;
    prbRead->hide();
    // After a failed sample no count starts and OK stays off; m_error is what Run shows.
    if (!sample.result.Ok()) {
        m_error = sample.result.error;
        lblSummary->setText(m_error);
        lblSummary->setStyleSheet(QStringLiteral("color: #c00000;"));
        Q_EMIT SampleRead();
        return;
    }
    m_rows = sample.rows;
    ShowLeftOut(sample.widest);
    const int columns = ImportColumnCount(m_rows);
    tblPreview->setRowCount(int(m_rows.size()));
    tblPreview->setColumnCount(columns);
    QStringList lines;
    for (int r = 0; r < m_rows.size(); ++r) {
        // The vertical header shows each row's line in the file, so blank lines that were read
        // over show as gaps in the numbering.
        lines.append(QString::number(sample.lines.value(r)));
        for (int c = 0; c < columns; ++c)
            tblPreview->setItem(r, c, new QTableWidgetItem(m_rows.at(r).value(c)));
    }
    // Rows go by their line in the file.
    tblPreview->setVerticalHeaderLabels(lines);
    // The guess comes first; a stored choice for this key is then parsed over it, checked against
    // the column count.
    m_layout = GuessImportLayout(m_rows);
    const auto store = OpenSettingsStore(IsPortableMode());
    ParseImportLayout(store->ReadString(kLayoutSection, ImportLayoutKey(m_rows), QString()),
                      columns, &m_layout);
    ShowLayout();
    Q_EMIT SampleRead();
    // The count starts only after SampleRead, so Run's handler has already seen any error.
    StartCount();
}

void TfrmImportPreview::ShowLeftOut(qsizetype widest) {
    // Rows past the sample may be wider: the widest seen so far is told.
    m_widest = std::max(m_widest, widest);
    lblLeftOut->setText(LeftOutColumnsText(m_widest));
    lblLeftOut->setVisible(!lblLeftOut->text().isEmpty());
}

QString TfrmImportPreview::ColumnName(int column) const {
    QString name =
        FormatLangText(LangString(kSection, QStringLiteral("Column"), QStringLiteral("Column %d")),
                       {QString::number(column + 1)});
    // The caption is added only when the first row is taken as a header.
    const QString caption = m_rows.isEmpty() ? QString() : m_rows.first().value(column);
    if (m_layout.header && !caption.isEmpty())
        name += QStringLiteral(": ") + caption;
    return name;
}

void TfrmImportPreview::ShowLayout() {
    // m_filling stays set through the whole rebuild, since clear, setCurrentIndex, setChecked and
    // new checkable items all fire the handlers.
    m_filling = true;
    const int columns = tblPreview->columnCount();
    cbPhoneColumn->clear();
    for (int c = 0; c < columns; ++c)
        cbPhoneColumn->addItem(ColumnName(c));
    cbPhoneColumn->setCurrentIndex(m_layout.phoneColumn);
    // A header is offered only with more than one row, since a single row taken as the header
    // would leave nothing to import.
    chbHeader->setEnabled(m_rows.size() > 1);
    chbHeader->setChecked(m_layout.header);
    lstColumns->clear();
    QStringList captions;
    for (int c = 0; c < columns; ++c) {
        // taken is the column's place among the taken columns, or -1. With columns {1, 3, 4},
        // column 1 is the Name, column 3 (taken 1) is %3%, column 4 is %4%, and column 2 is not
        // taken.
        const qsizetype taken = m_target.phonesOnly ? -1 : m_layout.columns.indexOf(c);
        captions.append(
            c == m_layout.phoneColumn
                ? LangString(kSection, QStringLiteral("ColPhone"), QStringLiteral("Phone"))
            : taken == 0 ? LangString(kSection, QStringLiteral("ColName"), QStringLiteral("Name"))
            // Numbered as the phone book window and the service number them:
            // %1% the phone, %2% the name, the next column taken %3%.
            : taken > 0 ? QStringLiteral("%%1%").arg(taken + 2)
                        : LangString(kSection, QStringLiteral("ColNotTaken"),
                                     QStringLiteral("(not taken)")));
        // The phone column gets a table caption but no list item, so it cannot be unticked.
        if (c == m_layout.phoneColumn)
            continue;
        auto* item = new QListWidgetItem(
            ColumnName(c) + QStringLiteral(" \u2192 ") + captions.last(), lstColumns);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(taken >= 0 ? Qt::Checked : Qt::Unchecked);
    }
    tblPreview->setHorizontalHeaderLabels(captions);
    // The phone column stands out; the header row and skipped columns are
    // greyed, as nothing of them is taken.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = palette().color(QPalette::Active, QPalette::Text);
    for (int r = 0; r < tblPreview->rowCount(); ++r)
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem* item = tblPreview->item(r, c);
            // A cell is greyed when it is in the header row, or when it is outside the phone
            // column and that column is not taken. Phone cells are bold only outside the header
            // row.
            const bool skipped = (r == 0 && m_layout.header) ||
                                 (c != m_layout.phoneColumn &&
                                  (m_target.phonesOnly || !m_layout.columns.contains(c)));
            item->setForeground(skipped ? grey : normal);
            QFont font = item->font();
            font.setBold(c == m_layout.phoneColumn && !skipped);
            item->setFont(font);
        }
    tblPreview->resizeColumnsToContents();
    m_filling = false;
}

void TfrmImportPreview::ReadLayoutFromControls() {
    m_layout.columns.clear();
    for (int i = 0; i < lstColumns->count(); ++i) {
        const QListWidgetItem* item = lstColumns->item(i);
        if (item->checkState() == Qt::Checked)
            m_layout.columns.append(item->data(Qt::UserRole).toInt());
    }
}

void TfrmImportPreview::StartCount() {
    // The old read keeps its own flag, now set. The new read gets a fresh flag, so cancelling one
    // read never stops the next.
    CancelRead();
    const TLatestOnly::TToken token = m_latest.Next();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_reading = true;
    btnBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    prbRead->setRange(0, 100);
    prbRead->setValue(0);
    prbRead->show();
    lblSummary->setText(
        LangString(kSection, QStringLiteral("Reading"), QStringLiteral("Reading the file...")));
    // The dialog is only reached through alive, which HandBack checks first.
    const QPointer<QObject> alive(this);
    const auto progress = [alive, self = this, token, cancel = m_cancel,
                           shown = -1](int percent) mutable {
        if (percent != shown) {
            shown = percent;
            HandBack(alive, [self, token, percent] { self->ShowProgress(token, percent); });
        }
        return !cancel->load();
    };
    RunLongJob(
        this,
        [path = m_path, kind = m_kind, layout = m_layout, target = m_target, progress]() mutable {
            std::pair<TReadResult, TImportContacts> read;
            read.first = ReadImportContacts(path, kind, layout, &read.second, progress, target);
            return read;
        },
        [this, token](std::pair<TReadResult, TImportContacts> read) {
            ShowCount(token, read.first, read.second);
        });
}

void TfrmImportPreview::ShowProgress(TLatestOnly::TToken token, int percent) {
    // Progress that arrives after a result, or after reject, is dropped.
    if (m_latest.IsLatest(token) && m_reading)
        prbRead->setValue(percent);
}

void TfrmImportPreview::ShowCount(TLatestOnly::TToken token, const TReadResult& result,
                                  const TImportContacts& contacts) {
    // The results of a superseded count still arrive, and they are dropped here.
    if (!m_latest.IsLatest(token))
        return;
    m_reading = false;
    m_cancel.reset();
    prbRead->hide();
    if (result.Ok()) {
        m_contacts = contacts;
        ShowLeftOut(contacts.widest);
        lblSummary->setText(ImportSummaryText(m_contacts));
        btnBox->button(QDialogButtonBox::Ok)->setEnabled(!m_contacts.rows.isEmpty());
    } else if (result.status == TReadStatus::Failed) {
        m_error = result.error;
        lblSummary->setText(m_error);
        lblSummary->setStyleSheet(QStringLiteral("color: #c00000;"));
    }
    Q_EMIT Counted();
}

void TfrmImportPreview::accept() {
    // accept does nothing while a count runs or when it found no contacts, even when called other
    // than from OK.
    if (m_reading || m_contacts.rows.isEmpty())
        return;
    const auto store = OpenSettingsStore(IsPortableMode());
    // The key comes from the sample rows, so the next file with the same column count and header
    // names is offered this choice.
    store->WriteString(kLayoutSection, ImportLayoutKey(m_rows), ImportLayoutText(m_layout));
    store->Flush();
    QDialog::accept();
}

void TfrmImportPreview::reject() {
    CancelRead();
    // The awaited read is dropped too, so a result that finishes after close is not shown.
    m_latest.Drop();
    m_reading = false;
    QDialog::reject();
}
