// The controls of the main form, where they sit and how they follow the
// form's size: the viewer panel, anchored on all four sides, alone grows and
// shrinks; the controls anchored top and right keep their distance to the
// right edge; the viewer label stays at the top left.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QWidget>

#include "ViewerPanel.h"

class TMainUnitControls : public QWidget {
public:
    // Client area as designed, at 96 pixels per inch.
    static constexpr int DesignWidth = 854;
    static constexpr int DesignHeight = 322;

    explicit TMainUnitControls(QWidget* Parent = nullptr);

    // Appends one line at the end of Memo and shows it.
    void AppendMemoLine(const QString& Line);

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
