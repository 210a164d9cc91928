#include "reportwindow.h"

#include "api3_gettaskinfo.h"
#include "busybar.h"
#include "checkgrid.h"
#include "csvtext.h"
#include "decoders.h"
#include "errortexts.h"
#include "linklabel.h"
#include "loginlink.h"
#include "money.h"
#include "phonelistio.h"
#include "phonerules.h"
#include "reportrules.h"
#include "sentlist.h"
#include "spreadsheetwriter.h"
#include "textfile.h"
#include "translateform.h"
#include "veluralng.h"
#include "windowplace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("report");
const QString kMessages = QStringLiteral("messages");
// Undecodable answer without a code of its own.
constexpr int kUndecodedAnswer = -459;
constexpr int kAccessSeconds = 10;

template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Msg(const char* key, const char* def) {
    return LangString(kMessages, QString::fromLatin1(key), QString::fromUtf8(def));
}

QString UpdateCaption() {
    return LangString(kSection, QStringLiteral("btUpdate"), QStringLiteral("Update"));
}

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

TwndReport::TwndReport(TListSMSID* list, QWidget* parent) : QDialog(parent), m_lsSMSID(list) {
    setObjectName(QStringLiteral("wndReport"));
    setWindowTitle(QStringLiteral("Report"));
    resize(1000, 520);
    KeepWindowPlace(this, QStringLiteral("Report"));
    auto* layout = new QVBoxLayout(this);

    prbUpdate = Named(new TBusyBar(this), "prbUpdate");
    prbUpdate->hide();
    layout->addWidget(prbUpdate);

    gridState = Named(new TCheckGrid(this), "gridState");
    gridState->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridState->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridState->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridState->horizontalHeader()->setStretchLastSection(true);
    auto* model = gridState->gridModel();
    QList<TCheckGridColumn> columns;
    const std::array<TSortKind, 7> sorts{
        TSortKind::Text,   TSortKind::TextNoCase, TSortKind::Date,      TSortKind::Date,
        TSortKind::Number, TSortKind::Number,     TSortKind::TextNoCase};
    const auto lists = TReportRows::Columns();
    for (size_t c = 0; c < lists.size(); ++c)
        columns.append({QString(), &(m_rows.*lists[c]), {}, sorts[c], false});
    model->setColumns(columns, -1);
    layout->addWidget(gridState, 1);

    auto* middle = new QHBoxLayout;
    btSave = Named(new QPushButton(QStringLiteral("Save"), this), "btSave");
    lbErr = Named(new TLinkLabel(QStringLiteral("Error:"), this), "lbErr");
    lbErr->setStyleSheet(QStringLiteral("color: red"));
    lbErr->hide();
    lbClearList = Named(new TLinkLabel(QStringLiteral("Clear list"), this), "lbClearList");
    middle->addWidget(btSave);
    middle->addSpacing(12);
    middle->addWidget(lbErr);
    middle->addStretch();
    middle->addWidget(lbClearList);
    layout->addLayout(middle);

    auto* bottom = new QHBoxLayout;
    btUpdate = Named(new QPushButton(QStringLiteral("Update"), this), "btUpdate");
    btClose = Named(new QPushButton(QStringLiteral("Close"), this), "btClose");
    btClose->setDefault(true);
    lbMoreInfo = Named(new TLinkLabel(QStringLiteral("More Info"), this), "lbMoreInfo");
    bottom->addWidget(lbMoreInfo);
    bottom->addStretch();
    bottom->addWidget(btUpdate);
    bottom->addWidget(btClose);
    layout->addLayout(bottom);

    tmAccess = Named(new QTimer(this), "tmAccess");
    tmAccess->setInterval(1000);
    tmCheckInReport = Named(new QTimer(this), "tmCheckInReport");
    tmCheckInReport->setSingleShot(true);

    connect(btUpdate, &QPushButton::clicked, this, &TwndReport::Update);
    // Close answers Esc as well: a dialog's reject.
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSave, &QPushButton::clicked, this, &TwndReport::SaveClicked);
    connect(lbClearList, &TLinkLabel::clicked, this, &TwndReport::ClearList);
    connect(lbMoreInfo, &TLinkLabel::clicked, this, &TwndReport::MoreInfo);
    connect(lbErr, &TLinkLabel::clicked, this,
            [this] { Q_EMIT errorHelpRequested(AttachedErrorCode(lbErr)); });
    connect(tmAccess, &QTimer::timeout, this, &TwndReport::AccessTick);
    connect(tmCheckInReport, &QTimer::timeout, this, [this] {
        TimerStop();
        Update();
        TimerStart();
    });

    TranslateForm(this, kSection);
    PrepareTable();
    FillTable();
}

TwndReport::~TwndReport() {
    TimerStop();
    ProgressStop();
    // Answers still on their way find no window; what they would have
    // changed is asked again next time.
    SaveList();
}

int TwndReport::Open() {
    Update();
    TimerStart();
    const int result = exec();
    TimerStop();
    return result;
}

void TwndReport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_widthsSet)
        return;
    m_widthsSet = true;
    const int w = 130;
    gridState->setColumnWidth(0, w);
    gridState->setColumnWidth(1, w);
    gridState->setColumnWidth(2, w + 30);
    gridState->setColumnWidth(3, w + 30);
    gridState->setColumnWidth(4, w - 25);
    gridState->setColumnWidth(5, w - 45);
    gridState->setColumnWidth(6, w + 70);
}

void TwndReport::Update() {
    if (m_refreshing)
        return;
    TimerStop();
    ProgressStart();
    btUpdate->setEnabled(false);
    btUpdate->setToolTip(
        LangString(kMessages, QStringLiteral("btUpdateHint"), QStringLiteral("Please wait...")));
    nCntTimer = kAccessSeconds;
    btUpdate->setText(UpdateCaption() + QStringLiteral(" (%1)").arg(nCntTimer));
    tmAccess->start();
    callThreadReLoadList();
}

void TwndReport::AccessTick() {
    --nCntTimer;
    if (nCntTimer > 0) {
        btUpdate->setText(UpdateCaption() + QStringLiteral(" (%1)").arg(nCntTimer));
        return;
    }
    tmAccess->stop();
    btUpdate->setText(UpdateCaption());
    btUpdate->setToolTip(QString());
    btUpdate->setEnabled(true);
}

void TwndReport::callThreadReLoadList() {
    QStringList ids;
    m_lsSMSID->List_GetUncheckedID(ids);
    m_refreshing = true;
    if (ids.isEmpty() || strLogin.isEmpty() || strPassword.isEmpty()) {
        FinishRefresh();
        return;
    }
    HideError();
    m_batches = TaskInfoBatches(ids, nIdsPerRequest);
    StartNextBatch();
}

// Batches go one after another, each answer starting the next: at most one
// request and one answer of the refresh are alive at a time.
void TwndReport::StartNextBatch() {
    if (m_batches.isEmpty()) {
        FinishRefresh();
        return;
    }
    const QStringList batch = m_batches.takeFirst();
    int code = 0;
    if (!CallAPI3GetTaskInfo(
            strLogin, strPassword, this,
            TBytesHandler{[this](const QByteArray& answer) { respThreadReLoadListAPI3(answer); }},
            batch, code)) {
        m_batches.clear();
        ShowError(-2, QString());
        AttachErrorCode(lbErr, code);
        FinishRefresh();
    }
}

void TwndReport::respThreadReLoadListAPI3(const QByteArray& strSrc) {
    TLstTaskInfo info;
    const TAnswer answer = ParseTaskInfo(strSrc, info);
    if (!answer.ok) {
        ShowError(answer.code != 0 ? answer.code : kUndecodedAnswer, answer.text);
    } else {
        TimeCorrect(info.SentDate);
        TimeCorrect(info.DoneDate);
        for (qsizetype i = 0; i < info.Count(); ++i) {
            const QString id = info.ID[i].trimmed();
            int item = m_lsSMSID->List_GetIndexByID(id);
            if (item < 0)
                item = m_lsSMSID->List_Add(info.ID[i]);
            m_lsSMSID->List_SetPhone(item, info.Phone[i]);
            m_lsSMSID->List_SetSentDate(item, info.SentDate[i]);
            m_lsSMSID->List_SetDoneDate(item, info.DoneDate[i]);
            m_lsSMSID->List_SetPrice(item, info.Currency[i].isEmpty()
                                               ? info.Price[i]
                                               : info.Price[i] + u' ' + info.Currency[i]);
            m_lsSMSID->List_SetStatus(item, info.Status[i]);
        }
        m_listChanged = m_listChanged || info.Count() > 0;
    }
    StartNextBatch();
}

void TwndReport::FinishRefresh() {
    m_refreshing = false;
    SaveList();
    PrepareTable();
    FillTable();
    ProgressStop();
    TimerStart();
    Q_EMIT refreshed();
}

void TwndReport::SaveList() {
    if (!m_listChanged || !saveList)
        return;
    m_listChanged = false;
    saveList();
}

void TwndReport::ShowError(int code, const QString& serviceText) {
    // "Nothing to report" (no such messages) is no error to show.
    if (code == kNothingToReport)
        return;
    QString text = FormatLangText(
        LangString(kMessages, QStringLiteral("PhoneBookError"), QStringLiteral("Error:%d")),
        {QString::number(code)});
    // A failed request brings no text of the service: the program's own text
    // for the code says what went wrong.
    text += u' ' + (serviceText.isEmpty() ? GetErrorText(code, {}) : serviceText);
    lbErr->setText(text);
    AttachErrorCode(lbErr, code);
    lbErr->show();
}

void TwndReport::HideError() {
    lbErr->hide();
    AttachErrorCode(lbErr, 0);
}

void TwndReport::TimeCorrect(QStringList& lsDate) const {
    for (QString& time : lsDate)
        time = ReportTime(time, m_strUserTimeZone);
}

QStringList TwndReport::HeaderCells() const {
    return {Msg("ColPhone", "To"),       Msg("ColState", "Status"), Msg("ColSent", "Sent"),
            Msg("ColDone", "Delivered"), Msg("ColSpeed", "Speed"),  Msg("ColPrice", "Price"),
            Msg("ColText", "Text")};
}

void TwndReport::PrepareTable() {
    auto* model = gridState->gridModel();
    const QStringList captions = HeaderCells();
    for (int c = 0; c < captions.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, captions[c], Qt::DisplayRole);
    m_rows.Clear();
    m_rows.AddRow({});
    model->setRecordCount(1);
}

void TwndReport::FillTable() {
    const std::vector<TListSMSID::TEntry> entries = m_lsSMSID->List_GetEntries();
    if (entries.empty())
        return;
    m_rows.Clear();
    m_rows.Reserve(qsizetype(entries.size()));
    // Statuses and prices repeat: each is looked up and formatted once.
    QHash<QString, QString> states;
    QHash<QString, QString> prices;
    auto once = [](QHash<QString, QString>& cache, const QString& key, auto make) {
        auto found = cache.constFind(key);
        if (found == cache.cend())
            found = cache.insert(key, make(key));
        return found.value();
    };
    for (const TListSMSID::TEntry& entry : entries) {
        const auto& f = entry.fields;
        const QString& sent = f[TListSMSID::SentDate];
        const QString& done = f[TListSMSID::DoneDate];
        m_rows.AddRow({u'+' + f[TListSMSID::Phone],
                       once(states, f[TListSMSID::Status],
                            [](const QString& status) {
                                return LangString(kMessages, QStringLiteral("Report_") + status,
                                                  status);
                            }),
                       sent, done, ReportSpeed(sent, done),
                       once(prices, f[TListSMSID::Price], FormatPrice), f[TListSMSID::Text]});
    }
    gridState->gridModel()->setRecordCount(int(entries.size()));
}

void TwndReport::TimerStart() {
    tmCheckInReport->start(std::clamp(nPause, 1, 120) * 60000);
}

void TwndReport::TimerStop() {
    tmCheckInReport->stop();
}

void TwndReport::ProgressStart() {
    if (m_busy)
        return;
    m_busy = true;
    gridState->setEnabled(false);
    prbUpdate->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TwndReport::ProgressStop() {
    if (!m_busy)
        return;
    m_busy = false;
    gridState->setEnabled(true);
    prbUpdate->hide();
    QApplication::restoreOverrideCursor();
}

void TwndReport::ClearList() {
    if (QMessageBox::question(this, GetWinTitle(),
                              LangString(kSection, QStringLiteral("ClearListAsk"),
                                         QStringLiteral("Remove every message from the list? "
                                                        "Their reports cannot be shown again.")),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    PrepareTable();
    m_lsSMSID->List_Clear();
    m_listChanged = true;
    SaveList();
}

void TwndReport::MoreInfo() {
    OpenInBrowser(
        this,
        QUrl(GetAutoLoginURL(strLogin, strPassword,
                             LangString(QStringLiteral("url"), QStringLiteral("urlMoreInfoParam"),
                                        QStringLiteral("sms/stat.php")))),
        true);
}

void TwndReport::SaveClicked() {
    const QStringList filters = QtFileFilter(PhoneListSaveFilter()).split(QStringLiteral(";;"));
    QString chosen = filters.value(3);
    const QString name =
        QFileDialog::getSaveFileName(this, GetWinTitle(), QString(), filters.join(";;"), &chosen);
    if (name.isEmpty())
        return;
    SaveReportAs(name, int(filters.indexOf(chosen)) + 1);
}

bool TwndReport::SaveReportAs(const QString& fileName, int filterIndex) {
    const TExportChoice choice = ChooseExportKind(fileName, filterIndex);
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(this, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    TBusyCursor busy;
    bool saved = false;
    switch (choice.kind) {
    case TListKind::Csv:
        saved = SaveReportToCSV(choice.path);
        break;
    case TListKind::Spreadsheet:
        saved = SaveReportToXLS(choice.path);
        break;
    case TListKind::Text:
        saved = SaveReportToTXT(choice.path);
        break;
    }
    if (!saved && choice.kind != TListKind::Spreadsheet)
        QMessageBox::warning(
            this, GetWinTitle(),
            FormatLangText(LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrWriteFile"),
                                      QStringLiteral("Cannot write the file %s.")),
                           {QDir::toNativeSeparators(choice.path)}));
    return saved;
}

void TwndReport::_SaveReportToLS(QStringList& ls, QChar strSep) const {
    ls.append(ExportLine(HeaderCells(), strSep));
    auto* model = gridState->gridModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const int record = model->recordAt(row);
        // The blank row of an empty report is not written.
        if (m_rows.Phone[record].isEmpty())
            continue;
        ls.append(ExportLine(m_rows.Row(record), strSep));
    }
}

bool TwndReport::SaveReportToTXT(const QString& strFName) {
    QStringList lines;
    _SaveReportToLS(lines, u';');
    return WriteTextLines(strFName, lines);
}

bool TwndReport::SaveReportToCSV(const QString& strFName) {
    QStringList lines;
    _SaveReportToLS(lines, u'\t');
    QSaveFile file(strFName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text(QChar(0xFEFF));
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QByteArray bytes = utf16(text);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool TwndReport::SaveReportToXLS(const QString& strFName) {
    auto* model = gridState->gridModel();
    // The blank row of an empty report is not written.
    std::vector<int> records;
    for (int row = 0; row < model->rowCount(); ++row)
        if (const int record = model->recordAt(row); !m_rows.Phone[record].isEmpty())
            records.push_back(record);
    const QStringList header = HeaderCells();
    // To, Status, Sent, Delivered, Speed, Price, Text.
    const TSheetData sheet{
        QStringLiteral("PhoneBook"),
        qsizetype(records.size()) + 1,
        [&](qsizetype r) { return r == 0 ? header : m_rows.Row(records[size_t(r - 1)]); },
        {TCellKind::Text, TCellKind::Text, TCellKind::DateTime, TCellKind::DateTime,
         TCellKind::Number, TCellKind::Money, TCellKind::Text},
        1};
    TSpreadsheetWrite result = WriteWorkbook(strFName, {sheet});
    ShowWorkbook(result);
    if (!result.Ok() || !result.error.isEmpty())
        QMessageBox::warning(this, GetWinTitle(),
                             LangString(QStringLiteral("PhoneBook"), QStringLiteral("ErrExcel"),
                                        QStringLiteral("Error opening MS Excel. Check if "
                                                       "application is installed.")));
    return result.outcome == TSpreadsheetWrite::Saved;
}
