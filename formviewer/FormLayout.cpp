#include "FormLayout.h"

#include <algorithm>

namespace {

constexpr TControlPlace StartDesign{664, 266, 161, 48};
constexpr TControlPlace MemoDesign{536, 27, 289, 182};
constexpr TControlPlace ViewerDesign{16, 27, 500, 284};
constexpr TControlPlace StopDesign{556, 277, 75, 25};
constexpr TControlPlace DupAllOutputsDesign{556, 237, 137, 17};
constexpr TControlPlace OutputDesign{768, 238, 57, 22};
constexpr TLabelPlace ViewerLabelDesign{16, 8};
constexpr TLabelPlace ReportLabelDesign{536, 8};
constexpr TLabelPlace OutputLabelDesign{704, 238};

TControlPlace TopRight(TControlPlace Design, int Dx) {
    Design.Left += Dx;
    return Design;
}

TLabelPlace TopRight(TLabelPlace Design, int Dx) {
    Design.Left += Dx;
    return Design;
}

}  // namespace

TFormLayout LayOutForm(int ClientWidth, int ClientHeight) {
    const int Dx = ClientWidth - TFormLayout::DesignWidth;
    const int Dy = ClientHeight - TFormLayout::DesignHeight;
    TFormLayout Layout;
    Layout.Start = TopRight(StartDesign, Dx);
    Layout.Memo = TopRight(MemoDesign, Dx);
    Layout.Stop = TopRight(StopDesign, Dx);
    Layout.DupAllOutputs = TopRight(DupAllOutputsDesign, Dx);
    Layout.Output = TopRight(OutputDesign, Dx);
    Layout.ReportLabel = TopRight(ReportLabelDesign, Dx);
    Layout.OutputLabel = TopRight(OutputLabelDesign, Dx);
    Layout.ViewerLabel = ViewerLabelDesign;
    // Anchored on all four sides: it keeps its distance to every edge.
    Layout.Viewer = ViewerDesign;
    Layout.Viewer.Width = std::max(ViewerDesign.Width + Dx, 0);
    Layout.Viewer.Height = std::max(ViewerDesign.Height + Dy, 0);
    return Layout;
}
