#!/bin/sh
# Scripts/check-root-skips against a small tree per case: one test file, and whether the check
# must pass (ok) or name it (flag). A skip for want of root belongs in a suite named …AsRoot; a
# skip as root, or for another want, may stand anywhere.
#   root-skips-test.sh CHECK
set -u
check="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# One case: the expected outcome, its name, the file's text on standard input.
try() { # ok|flag, name
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/Tests/Sample"
  cat >"$scratch/tree/Tests/Sample/SampleTests.cpp"
  if "$check" "$scratch/tree" >"$scratch/out" 2>&1; then got=ok; else got=flag; fi
  if [ "$got" != "$1" ]; then
    printf 'FAIL: %s: expected %s, got %s\n' "$2" "$1" "$got"
    sed 's/^/  /' "$scratch/out"
    failures=$((failures + 1))
  fi
}

try flag "the effective user is not root" <<'END'
TEST(Sample, GivesAFileAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "cannot chown";
}
END
try flag "the condition on the line above" <<'END'
TEST(Sample, GivesAFileAway) {
    if (::getuid() > 0)
        GTEST_SKIP() << "cannot chown";
}
END
try flag "the user id as the condition itself" <<'END'
TEST(Sample, GivesAFileAway) {
    if (geteuid()) GTEST_SKIP();
}
END
try flag "a message that says root is needed" <<'END'
TEST(Sample, FillsASmallDisk) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
}
END
try flag "a message on the next line" <<'END'
TEST_P(Sample, GivesAFileAway) {
    if (!canChown)
        GTEST_SKIP()
            << "needs root to give a file to another user";
}
END
try flag "in a fixture's SetUp" <<'END'
class OwnedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    }
};
TEST_F(OwnedFolders, KeepTheirOwner) {}
END
try flag "through a macro" <<'END'
#define NEEDS_ROOT()        \
    if (::geteuid() != 0)   \
    GTEST_SKIP() << "needs root"
TEST(OwnerAsRoot, Kept) { NEEDS_ROOT(); }
TEST(Owner, Kept) { NEEDS_ROOT(); }
END
try ok "in a suite named …AsRoot" <<'END'
TEST(SampleAsRoot, GivesAFileAway) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
}
TEST_P(SampleAsRoot, GivesAFileAwayInEachRow) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "cannot chown";
}
class OwnedFoldersAsRoot : public ::testing::Test {
    void SetUp() override { if (::geteuid() != 0) GTEST_SKIP(); }
};
END
try ok "a skip as root" <<'END'
TEST(Sample, ReadOnlyFolderStopsTheWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    if (::getuid() == 0) GTEST_SKIP() << "root may signal every process";
}
END
try ok "a skip for another want, and a comment" <<'END'
// Without root this needs a running dbus-daemon (not root, which needs root's bus).
#define NEEDS_DBUS_DAEMON(bus) \
    if (!(bus).running())      \
    GTEST_SKIP() << "dbus-daemon is not installed"
TEST(Sample, Notifies) {
    NEEDS_DBUS_DAEMON(bus);
    if (!real) GTEST_SKIP() << "set TARROW_REAL_CLAUDE to run it";
}
END

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case as expected"
