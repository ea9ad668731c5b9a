// The main form on Qt: the Qt view (TMainUnitControls) with the form's logic
// behind it. The toolkit's clicks and close requests go to the logic, and the
// platform's message queue of the main thread is pumped while the form exists.
#pragma once

#include <QCloseEvent>

#include "MainUnit.h"
#include "MainUnitControls.h"
#include "PlatformMessagePump.h"

template <class TEngine>
class TQtMainUnitFrm final : public TMainUnitControls, public TMainUnitFrmOf<TEngine> {
public:
    explicit TQtMainUnitFrm(QWidget* Parent = nullptr)
        : TMainUnitControls(Parent), TMainUnitFrmOf<TEngine>(static_cast<IFormView&>(*this)) {
        QObject::connect(btStart, &QPushButton::clicked, this, [this] { this->btStartClick(); });
        QObject::connect(btStop, &QPushButton::clicked, this, [this] { this->btStopClick(); });
        QObject::connect(chkDupAllOutputs, &QCheckBox::toggled, this, [this] { this->chkDupAllOutputsClick(); });
        this->FormCreate();
    }

    // The program can also end without closing the form.
    ~TQtMainUnitFrm() override { this->FormDestroy(); }

protected:
    void closeEvent(QCloseEvent* Event) override {
        if (this->CloseRequested()) {
            Event->accept();
        } else {
            Event->ignore();
        }
    }

private:
    TPlatformMessagePump Pump;
};
