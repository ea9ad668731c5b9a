#include "MainUnitControls.h"

#include <algorithm>

#include <QFont>
#include <QScrollBar>
#include <QTextCursor>

namespace {

// Design positions: left, top, width, height.
constexpr QRect StartRect(664, 266, 161, 48);
constexpr QRect MemoRect(536, 27, 289, 182);
constexpr QRect ViewerRect(16, 27, 500, 284);
constexpr QRect StopRect(556, 277, 75, 25);
constexpr QRect DupAllOutputsRect(556, 237, 137, 17);
constexpr QRect OutputRect(768, 238, 57, 22);
constexpr QPoint ViewerLabelPos(16, 8);
constexpr QPoint ReportLabelPos(536, 8);
constexpr QPoint OutputLabelPos(704, 238);

int RightMargin(const QRect& Rect) { return TMainUnitControls::DesignWidth - (Rect.x() + Rect.width()); }

// A control anchored top and right keeps its distance to the right edge.
void PlaceTopRight(QWidget& Control, const QRect& Design, int FormWidth) {
    Control.setGeometry(FormWidth - RightMargin(Design) - Design.width(), Design.y(), Design.width(),
                        Design.height());
}

void PlaceLabelTopRight(QLabel& Label, const QPoint& Design, int FormWidth) {
    Label.adjustSize();
    Label.move(FormWidth - (TMainUnitControls::DesignWidth - Design.x()), Design.y());
}

}  // namespace

TMainUnitControls::TMainUnitControls(QWidget* Parent)
    : QWidget(Parent),
      btStart(new QPushButton(QStringLiteral("Start"), this)),
      Memo(new QPlainTextEdit(this)),
      pnViewer(new TViewerPanel(this)),
      btStop(new QPushButton(QStringLiteral("Stop"), this)),
      chkDupAllOutputs(new QCheckBox(QStringLiteral("Duplicate All Outputs"), this)),
      spnOutput(new QSpinBox(this)),
      lblViewer(new QLabel(QStringLiteral("Viewer:"), this)),
      lblReport(new QLabel(QStringLiteral("Progress report:"), this)),
      lblOutput(new QLabel(QStringLiteral("Output:"), this)) {
    setWindowTitle(QStringLiteral("Velmar Skyrift"));
    QFont Tahoma(QStringLiteral("Tahoma"));
    Tahoma.setPixelSize(11);  // 8 points at 96 pixels per inch
    setFont(Tahoma);

    Memo->setReadOnly(true);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // An empty document is one empty line.
    Memo->setPlainText(QString());

    btStop->setEnabled(false);
    chkDupAllOutputs->setChecked(true);
    spnOutput->setRange(0, 15);
    spnOutput->setValue(0);
    spnOutput->setEnabled(false);

    for (QLabel* Label : {lblViewer, lblReport, lblOutput}) Label->setFocusPolicy(Qt::NoFocus);
    setTabOrder(btStart, Memo);
    setTabOrder(Memo, pnViewer);
    setTabOrder(pnViewer, btStop);
    setTabOrder(btStop, chkDupAllOutputs);
    setTabOrder(chkDupAllOutputs, spnOutput);

    resize(DesignWidth, DesignHeight);
    PlaceControls();
}

void TMainUnitControls::AppendMemoLine(const QString& Line) {
    QTextCursor Cursor(Memo->document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertBlock();
    Cursor.insertText(Line);
    Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

void TMainUnitControls::resizeEvent(QResizeEvent*) { PlaceControls(); }

void TMainUnitControls::PlaceControls() {
    const int FormWidth = width();
    const int FormHeight = height();
    PlaceTopRight(*btStart, StartRect, FormWidth);
    PlaceTopRight(*Memo, MemoRect, FormWidth);
    PlaceTopRight(*btStop, StopRect, FormWidth);
    PlaceTopRight(*chkDupAllOutputs, DupAllOutputsRect, FormWidth);
    PlaceTopRight(*spnOutput, OutputRect, FormWidth);
    PlaceLabelTopRight(*lblReport, ReportLabelPos, FormWidth);
    PlaceLabelTopRight(*lblOutput, OutputLabelPos, FormWidth);
    lblViewer->adjustSize();
    lblViewer->move(ViewerLabelPos);

    // Anchored on all four sides: it keeps its distance to every edge.
    const int RightGap = DesignWidth - (ViewerRect.x() + ViewerRect.width());
    const int BottomGap = DesignHeight - (ViewerRect.y() + ViewerRect.height());
    pnViewer->setGeometry(ViewerRect.x(), ViewerRect.y(),
                          std::max(FormWidth - ViewerRect.x() - RightGap, 0),
                          std::max(FormHeight - ViewerRect.y() - BottomGap, 0));
}
