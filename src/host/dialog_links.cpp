// What the dialogs ask of the lifecycle, the render context and the report.
#include "settings/dialogs.h"

#include "host/lifecycle.h"
#include "render/render_context.h"
#include "tools/system_report.h"

namespace {

bool glideReadyNow() { return lifecycle.glideReady; }
void selectActiveBoard() { selectBoard(); }
int32_t boards() { return renderContext.boardCount; }

void copyInfo(platform::DialogHandle dialog) {
  buildSystemReport(dialog);
  buildConfigSection();
  copyReportToClipboard(dialog);
}

}  // namespace

const DialogLinks dialogLinks{&glideReadyNow, &selectActiveBoard, &boards, &copyInfo};
