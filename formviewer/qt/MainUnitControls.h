// The Qt view of the main form: its controls, where they sit (FormLayout) and
// what the form's logic asks of them (IFormView). Message boxes of worker
// threads are shown on the main thread by the message box host.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include "FormLayout.h"
#include "FormView.h"
#include "ViewerPanel.h"

class TMainUnitControls : public QWidget, public IFormView {
public:
    static constexpr int DesignWidth = TFormLayout::DesignWidth;
    static constexpr int DesignHeight = TFormLayout::DesignHeight;

    explicit TMainUnitControls(QWidget* Parent = nullptr);

    // Appends one line at the end of Memo and shows it.
    void AppendMemoLine(const QString& Line);

    bool IsStartEnabled() const override { return btStart->isEnabled(); }
    void SetStartEnabled(bool Enabled) override { btStart->setEnabled(Enabled); }
    bool IsStopEnabled() const override { return btStop->isEnabled(); }
    void SetStopEnabled(bool Enabled) override { btStop->setEnabled(Enabled); }
    bool IsAllOutputsChecked() const override { return chkDupAllOutputs->isChecked(); }
    void SetOutputNumberEnabled(bool Enabled) override { spnOutput->setEnabled(Enabled); }
    INT OutputNumber() override { return spnOutput->value(); }
    void AppendMemoLine(const std::wstring& Line) override { AppendMemoLine(QString::fromStdWString(Line)); }
    HWND PanelHandle() override { return pnViewer->Handle(); }
    void QueueOnFormThread(TFormThreadCall Call) override;
    void ProcessWaitingMessages() override;
    void ServeWorkersDuringWait() override;
    void QuitWhenLoopRuns() override;
    void CloseWhenLoopRuns() override;

    QPushButton* const btStart;
    QPlainTextEdit* const Memo;
    TViewerPanel* const pnViewer;
    QPushButton* const btStop;
    QCheckBox* const chkDupAllOutputs;
    QSpinBox* const spnOutput;
    QLabel* const lblViewer;
    QLabel* const lblReport;
    QLabel* const lblOutput;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PlaceControls();
};
