#!/bin/sh
# Scripts/check-include-direction against a small tree per case: one source file, and whether
# the check must pass (ok) or name it (flag). A screen may not read the clock, the file system
# or run a tool; the kit and the model may; a comment or a string that only names such a thing
# is no read.
#   include-direction-test.sh CHECK
set -u
check="$1"
failures=0

# Each case: expected outcome, the file's path under Sources/Tarrow, its one line of code.
cases='
flag|Screens/Files/Preview.cpp|QFile file(path);
flag|Screens/Files/Preview.cpp|#include <QFile>
flag|Screens/Files/Preview.cpp|const QFileInfo info(path);
flag|Screens/Files/Preview.cpp|QDir().mkpath(folder);
flag|Screens/Files/Preview.cpp|QImageReader reader(path);
flag|Screens/Files/Preview.cpp|document->load(path);
flag|Screens/Files/Preview.cpp|auto held = HeldFile::open(path);
flag|Screens/Files/Preview.cpp|std::ifstream in(path);
flag|Screens/Files/Preview.cpp|for (auto& each : std::filesystem::directory_iterator(home)) {}
flag|Screens/Files/Preview.cpp|FILE* f = fopen(path, "r");
flag|Screens/Files/Preview.cpp|int fd = ::open(path, O_RDONLY);
flag|Screens/Files/Preview.cpp|auto bytes = Files::read(path);
flag|Screens/Settings/Sheet.cpp|const auto check = HookInstaller::checkSettings(paths);
flag|Screens/Usage/Clock.cpp|const Instant now = Instant::now();
flag|Screens/Usage/Clock.cpp|auto at = std::chrono::steady_clock::now();
flag|Screens/Usage/Clock.cpp|const QDateTime at = QDateTime::currentDateTime();
flag|Screens/Usage/Clock.cpp|const QTime at = QTime::currentTime();
flag|Screens/Usage/Clock.cpp|const auto at = time(nullptr);
flag|Screens/Usage/Clock.cpp|const auto at = std::time(nullptr);
flag|Screens/Tools/Run.cpp|QProcess process;
flag|Screens/Tools/Run.cpp|const auto result = CommandRunner::tool("docker", {"ps"}, 5);
flag|Screens/Tools/Run.cpp|ToolRunner runner;
ok|Kit/Reader.cpp|QFile file(path);
ok|Kit/Reader.cpp|const Instant now = Instant::now();
ok|Storage/Previews.cpp|auto held = HeldFile::open(path);
ok|Model/Tools.cpp|QProcess process;
ok|Screens/Files/Preview.cpp|// The model reads it with QFile, off the GUI thread.
ok|Screens/Files/Preview.cpp|label->setText("Can’t open QFile or run QProcess");
ok|Screens/Files/Preview.cpp|int x = 1; /* not Instant::now() */
ok|Screens/Files/Preview.cpp|const QString made = Fmt::shortTime(date.time(), QLocale());
ok|Screens/Files/Preview.cpp|void open(const FileEntry& file); FilesView::open(file);
ok|Screens/Files/Preview.cpp|const auto shown = MyFiles::count + Platform::Files::none;
ok|Screens/Files/Preview.cpp|QFileIconProvider icons; QDirModelish view;
'

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf '%s\n' "$cases" | while IFS='|' read -r expected path code; do
  [ -n "$expected" ] || continue
  tree="$scratch/tree"
  rm -rf "$tree"
  mkdir -p "$tree/Tools" "$tree/Tests" "$tree/Benchmarks" "$tree/Sources/Tarrow/$(dirname "$path")"
  printf '%s\n' "$code" >"$tree/Sources/Tarrow/$path"
  if "$check" "$tree" >"$scratch/out" 2>&1; then got=ok; else got=flag; fi
  if [ "$got" != "$expected" ]; then
    printf 'FAIL: %s in %s: expected %s, got %s\n' "$code" "$path" "$expected" "$got"
    sed 's/^/  /' "$scratch/out"
    echo x >>"$scratch/failures"
  fi
done
if [ -f "$scratch/failures" ]; then
  printf '%d case(s) failed\n' "$(wc -l <"$scratch/failures")"
  exit 1
fi
echo "every case as expected"
