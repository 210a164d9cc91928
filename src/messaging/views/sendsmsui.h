#pragma once

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QWidget;
class TBusyBar;
class TCheckGrid;
class TLinkLabel;
class TMemo;
class TPreviewPanel;

// The send view's controls, each named as its translation key, laid out in
// two columns over the options and the send line. The view adds the
// behaviour; the controls' texts are the English ones until it translates them.
struct TSendSmsUi {
    void SetupUi(QWidget* view);

    QLabel* lblTitle;
    QLabel* lblFrom;
    QComboBox* edtSmsFrom;
    QLabel* imgHelp1;
    QLabel* lblSmsText;
    QLabel* imgHelp2;
    TMemo* mmMessage;
    QLabel* lblChooseTemplate;
    QComboBox* edtChooseTemplate;
    TLinkLabel* lblAddTemplate;
    TLinkLabel* chbTranslit;
    QCheckBox* chbAddLink;
    TPreviewPanel* pnlPreview;
    QLabel* lblRecipients;
    QLabel* imgHelp3;
    TLinkLabel* lbFromFile;
    TLinkLabel* lblClear;
    QTabWidget* pcRecipients;
    TMemo* mmManualInput;
    QLabel* lblNationalNumbers;
    TLinkLabel* lblWriteInternational;
    QLabel* lblImpossibleNumbers;
    TCheckGrid* vstAddressBooks;
    QTabWidget* pcOptions;
    QRadioButton* rdbImmediately;
    QRadioButton* rdbSendAtTime;
    QDateEdit* edtSendAtTime;
    QTimeEdit* edtSendAtTime2;
    QComboBox* edtSmsLifetime;
    QCheckBox* chbSendByParts;
    QSpinBox* edtSmsPerTransaction;
    QSpinBox* edtInterval;
    QCheckBox* chbControlNumber;
    QLineEdit* edtControlNumber;
    QPushButton* btnSend;
    TBusyBar* prbProgress;
    QLabel* lblProgress;
    QLabel* lbSent;
    QLabel* lbRes;
    TLinkLabel* lbWhy;
    TLinkLabel* lblSendRest;
};
