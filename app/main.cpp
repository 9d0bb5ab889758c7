// demoplayer: plays a demo script in a window, full screen or headless.

#include "app/options.h"
#include "app/player.h"
#include "platform/sdl_lifetime.h"

int main(int argc, char** argv) {
  AppOptions options;
  const ParseOutcome parsed = ParseCommandLine(argc, argv, &options);
  if (!parsed.run) return parsed.status;
  int status = 0;
  {
    CPlayer player(options);
    status = player.Run();
  }
  QuitSdl();
  return status;
}
