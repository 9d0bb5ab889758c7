/*
 * Registers a sink that hands message boxes to the page's script, where an icon other than Error
 * counts as a warning.
 */
#include "platform/web/web_message_box.h"

#include <emscripten.h>

#include "core/message_box.h"

namespace {

void ShowInPage(const char* caption, const char* text, MessageBoxIcon icon) {
  EM_ASM({ Module.tkPlatform.messageBox(UTF8ToString($0), UTF8ToString($1), $2 ? "error" : "warning"); }, caption, text,
         icon == MessageBoxIcon::Error ? 1 : 0);
}

}  // namespace

void InstallWebMessageBoxSink() { SetMessageBoxSink(&ShowInPage); }
