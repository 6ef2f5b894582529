#pragma once
// The server editor: name, address, protocol and polling period of one server
// entry; the IP and port fields only count for OPC DA and are enabled for it alone.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TFormServer : public QDialog {
    Q_OBJECT
public:
    explicit TFormServer(QWidget *Parent = nullptr);
    ~TFormServer() override;

    // OK: closes with OK only when the port and the period are numbers.
    void BitBtn1Click();
    void RadioGroupProtocolClick();
    void UpdateProtocolFields();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TRadioGroup *RadioGroupProtocol; // items "OPC DA" and "OPC UA"
    QPushButton *BitBtn1, *BitBtn2;
};

extern TFormServer *FormServer;
