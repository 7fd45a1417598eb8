// Entry point: the desktop game in a window, or with --headless the
// automation console that drives the same game from standard input.
#include <cstdio>
#include <string>

#include "app/app_setup.h"

int RunDesktop(const Options& o);
int RunConsole(const Options& o);

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, o, &error)) {
    std::fprintf(stderr, "tessoro: %s\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (o.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  return o.headless ? RunConsole(o) : RunDesktop(o);
}
