#include "MainUnitControls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QMetaObject>
#include <QScrollBar>
#include <QTextCursor>

#include "MainThreadCall.h"
#include "MainThreadMessageBoxes.h"
#include "PlatformMessagePump.h"

namespace {

void Place(QWidget& Control, const TControlPlace& Place) {
    Control.setGeometry(Place.Left, Place.Top, Place.Width, Place.Height);
}

void Place(QLabel& Label, const TLabelPlace& Place) {
    Label.adjustSize();
    Label.move(Place.Left, Place.Top);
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

void TMainUnitControls::QueueOnFormThread(TFormThreadCall Call) { QueueOnMainThread(this, std::move(Call)); }

void TMainUnitControls::ProcessWaitingMessages() {
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    TPlatformMessagePump::DispatchPending();
}

void TMainUnitControls::ServeWorkersDuringWait() { ServePendingMessageBoxes(); }

void TMainUnitControls::QuitWhenLoopRuns() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainUnitControls::CloseWhenLoopRuns() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void TMainUnitControls::resizeEvent(QResizeEvent*) { PlaceControls(); }

void TMainUnitControls::PlaceControls() {
    const TFormLayout Layout = LayOutForm(width(), height());
    Place(*btStart, Layout.Start);
    Place(*Memo, Layout.Memo);
    Place(*pnViewer, Layout.Viewer);
    Place(*btStop, Layout.Stop);
    Place(*chkDupAllOutputs, Layout.DupAllOutputs);
    Place(*spnOutput, Layout.Output);
    Place(*lblViewer, Layout.ViewerLabel);
    Place(*lblReport, Layout.ReportLabel);
    Place(*lblOutput, Layout.OutputLabel);
}
