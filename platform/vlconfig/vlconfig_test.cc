/*
 * Tests the C interface on real files, most of them in a TestDir. The library holds one
 * configuration for the whole process, so the tests that look at it load a file first, or fail to
 * load one, which empties it. From there they read, edit and write through the calls and compare
 * return codes, messages and file contents. One test runs VLconfigInit in a child process, and
 * another opens the built library with dlopen to check what it exports.
 */
#include "vlconfig.h"

#include "test_dir.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Laid out just as the writer does it, with one blank line between sections and a blank on each
// side of '='. Sections that a test leaves alone therefore come back byte for byte, and whole
// files can be compared.
const char kStored[] = "# site configuration\n"
                       "[XDISPLAY \"0\"]\n"
                       "coreKeyboard = \"IKBD\"\n"
                       "\n"
                       "[XSCREEN \"QVTXnvidia\"]\n"
                       "ddxHandler = \"ddxQVTXnvidia.so.1\"\n"
                       "\n"
                       "[XSCREEN \"second\"]\n"
                       "ddxHandler = \"other.so.1\"\n"
                       "\n"
                       "[LOCAL \"kept\"]\n"
                       "note = \"not touched by zelconfig\"\n";

// Copies the names before freeing the array. An unknown or empty class gives null, which both the
// loop and the free call accept, so the result is an empty vector.
std::vector<std::string> class_names(const char *cls)
{
    std::vector<std::string> names;
    char **array = VLconfigGetClassNames(cls);
    for (char **name = array; name && *name; ++name)
        names.push_back(*name);
    VLconfigFreeClassNames(array);
    return names;
}

TEST(VLconfigLibrary, ReadsInstancesAndAttributes)
{
    TestDir dir;
    dir.write("VLconfig", kStored);
    ASSERT_EQ(VLconfigInit((dir / "VLconfig").c_str(), 0, 0, 0, 0), 0) << VLconfigError();
    EXPECT_EQ(class_names("XSCREEN"), (std::vector<std::string>{"QVTXnvidia", "second"}));
    EXPECT_EQ(VLconfigGetClassNames("XINPUT"), nullptr);

    // Starts at -1 so that the values checked below, 1 and later 0, must have been set by the
    // call.
    int32_t count = -1;
    VLconfigAttr *attrs = VLconfigGetInstance("XSCREEN", "second", &count);
    ASSERT_NE(attrs, nullptr);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(attrs[0].name, "ddxHandler");
    EXPECT_STREQ(attrs[0].value, "other.so.1");
    VLconfigFreeInstance(attrs, count);
    EXPECT_EQ(VLconfigGetInstance("XSCREEN", "none", &count), nullptr);
    EXPECT_EQ(count, 0);

    // A lent value stays valid across other calls until freed by name.
    char *keyboard = VLconfigGetAttribute("XDISPLAY", "0", "coreKeyboard");
    // A second loan of the same attribute gets its own copy and must not disturb the first
    // pointer.
    char *again = VLconfigGetAttribute("XDISPLAY", "0", "coreKeyboard");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(VLconfigGetAttribute("XDISPLAY", "0", "corePointer"), nullptr);
    EXPECT_STREQ(keyboard, "IKBD");
    EXPECT_STREQ(again, "IKBD");
    // One call releases both loans, since they go by attribute name. Neither pointer may be used
    // after it.
    VLconfigFreeAttribute("coreKeyboard");
}

TEST(VLconfigLibrary, RewriteKeepsOrderUntouchedClassesAndTopComments)
{
    TestDir dir;
    dir.write("VLconfig", kStored);
    ASSERT_EQ(VLconfigInit((dir / "VLconfig").c_str(), 0, 0, 0, 0), 0);
    // What every save does: empty the class, then fill it again.
    ASSERT_EQ(VLconfigRemoveInstance("XDISPLAY", "0"), 0);
    // The class is still held, but without the instance, so a second removal fails.
    EXPECT_EQ(VLconfigRemoveInstance("XDISPLAY", "0"), -1);
    // The fields of VLconfigAttr are plain char pointers, which a string literal cannot fill,
    // hence the local arrays. The library stores copies of them.
    char name[] = "coreKeyboard", value[] = "IKBD2";
    VLconfigAttr display[] = {{name, value}};
    ASSERT_EQ(VLconfigSetInstance("XDISPLAY", "0", display, 1), 0);
    // Replacing keeps the instance's place; a new class goes last.
    char handler[] = "ddxHandler", module[] = "new.so.1";
    VLconfigAttr screen[] = {{handler, module}};
    ASSERT_EQ(VLconfigSetInstance("XSCREEN", "QVTXnvidia", screen, 1), 0);
    // No attributes with a count of 0 is valid and is written as a header alone. A null array with
    // a higher count would be refused.
    ASSERT_EQ(VLconfigSetInstance("TESTEDOK", "TestedOK", nullptr, 0), 0);

    ASSERT_EQ(VLconfigClose((dir / "VLconfig").c_str()), 0) << VLconfigError();
    // XDISPLAY is still first although it was emptied and filled again, because the emptied class
    // kept its place.
    EXPECT_EQ(dir.read("VLconfig"), "# site configuration\n"
                                    "[XDISPLAY \"0\"]\n"
                                    "coreKeyboard = \"IKBD2\"\n"
                                    "\n"
                                    "[XSCREEN \"QVTXnvidia\"]\n"
                                    "ddxHandler = \"new.so.1\"\n"
                                    "\n"
                                    "[XSCREEN \"second\"]\n"
                                    "ddxHandler = \"other.so.1\"\n"
                                    "\n"
                                    "[LOCAL \"kept\"]\n"
                                    "note = \"not touched by zelconfig\"\n"
                                    "\n"
                                    "[TESTEDOK \"TestedOK\"]\n");
    // The written configuration stays loaded.
    EXPECT_EQ(class_names("TESTEDOK"), std::vector<std::string>{"TestedOK"});
}

TEST(VLconfigLibrary, RefusesNamesThatCannotBeWritten)
{
    TestDir dir;
    // The load fails, but it also empties the configuration left by an earlier test, so class X
    // could only come from the calls below.
    ASSERT_EQ(VLconfigInit((dir / "absent").c_str(), 0, 0, 0, 0), -1);
    char good[] = "k", bad[] = "a b", value[] = "v";
    VLconfigAttr bad_attr[] = {{good, value}, {bad, value}};
    VLconfigAttr good_attr[] = {{good, value}};
    // The first attribute is valid and the second is not; the call must refuse both and not store
    // the first.
    EXPECT_EQ(VLconfigSetInstance("X", "1", bad_attr, 2), -1);
    EXPECT_NE(std::string(VLconfigError()).find("\"a b\""), std::string::npos);
    EXPECT_EQ(VLconfigSetInstance("X Y", "1", good_attr, 1), -1);
    EXPECT_EQ(VLconfigSetInstance("X", "", good_attr, 1), -1);
    EXPECT_EQ(VLconfigGetClassNames("X"), nullptr) << "a refused instance leaves nothing behind";
}

TEST(VLconfigLibrary, MissingFileIsSilentMalformedFileIsReported)
{
    TestDir dir;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VLconfigInit((dir / "absent").c_str(), 0, 0, 0, 0), -1);
    // A file that does not exist is told only through the return value and VLconfigError.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    dir.write("VLconfig", kStored);
    ASSERT_EQ(VLconfigInit((dir / "VLconfig").c_str(), 0, 0, 0, 0), 0);
    // The value on the second line lacks its closing quote, so the message must carry :2: and name
    // the attribute res.
    std::string broken = "[XSCREEN \"a\"]\nres = \"1024x768\n";
    dir.write("broken", broken);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VLconfigInit((dir / "broken").c_str(), 0, 0, 0, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "libvlconfig: " + (dir / "broken") + ":2: value of res: the string has no closing double quote\n");
    // This class was loaded just before, so a null here shows that the failed load did not leave
    // the old data in place.
    EXPECT_EQ(VLconfigGetClassNames("XSCREEN"), nullptr) << "the earlier configuration is gone";
    EXPECT_EQ(dir.read("broken"), broken);
}

TEST(VLconfigLibrary, WhatIsNotARegularFileIsRefusedAtOnce)
{
    TestDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "directory").c_str(), 0755), 0);
    // The two reach the check by different ways: the FIFO opens at once only because of
    // O_NONBLOCK, while a directory opens for reading anyway. Both are then refused as not
    // regular.
    for (const char *name : {"fifo", "directory"}) {
        SCOPED_TRACE(name);
        // In a child with a deadline: a FIFO without a writer must not block.
        fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            // If the open blocks, SIGALRM ends the child after 20 seconds. WIFEXITED is then false
            // in the parent and the test fails instead of hanging.
            alarm(20);
            int status = VLconfigInit((dir / name).c_str(), 0, 0, 0, 0);
            // The result travels as the exit status, 0 for the expected refusal. _exit leaves
            // without running destructors or exit handlers, which belong to the parent.
            _exit(status == -1 && std::string(VLconfigError()).find("not a regular file") != std::string::npos ? 0
                                                                                                             : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
}

TEST(VLconfigLibrary, CommitKeepsBackupAndWritesThroughLinks)
{
    TestDir dir;
    dir.write("VLconfig", kStored);
    ASSERT_EQ(VLconfigInit((dir / "VLconfig").c_str(), 0, 0, 0, 0), 0);
    ASSERT_EQ(VLconfigRemoveInstance("LOCAL", "kept"), 0);
    ASSERT_EQ(VLconfigCommit((dir / "VLconfig").c_str(), ".BAK"), 0) << VLconfigError();
    // The backup holds the file as it was before this commit, under the same name with the suffix
    // added.
    EXPECT_EQ(dir.read("VLconfig.BAK"), kStored);
    EXPECT_EQ(dir.read("VLconfig").find("LOCAL"), std::string::npos);

    // The target is relative, so it is looked up in the directory that holds the link.
    ASSERT_EQ(symlink("VLconfig", (dir / "link").c_str()), 0);
    ASSERT_EQ(VLconfigCommit((dir / "link").c_str(), ".BAK"), 0) << VLconfigError();
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell whether the link had
    // been replaced by a file.
    ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // No link.BAK appears, so the backup was named after the file the link leads to, and no
    // temporary file is left over.
    EXPECT_EQ(dir.listing(), "VLconfig VLconfig.BAK link ");
}

TEST(VLconfigLibrary, ExportsItsCallsUnderItsSoname)
{
    void *handle = dlopen(VLCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char *name : {"VLconfigInit", "VLconfigGetClassNames", "VLconfigFreeClassNames", "VLconfigGetInstance",
                             "VLconfigFreeInstance", "VLconfigGetAttribute", "VLconfigFreeAttribute",
                             "VLconfigSetInstance", "VLconfigRemoveInstance", "VLconfigClose", "VLconfigCommit",
                             "VLconfigError", "zel_replace_file"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // The mangled name of vlconfig::is_word taking a std::string_view. If its signature changes,
    // this string must change too, or the check passes without testing anything.
    EXPECT_EQ(dlsym(handle, "_ZN8vlconfig7is_wordESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr)
        << "the library's internals stay hidden";
    // RTLD_NOLOAD loads nothing and only finds a library already in the process, so success means
    // the one opened above answers to this soname.
    void *by_soname = dlopen("libvlconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(by_soname, nullptr) << "soname libvlconfig.so.1";
    // A successful RTLD_NOLOAD open also counts as a reference, so it needs a dlclose of its own.
    if (by_soname)
        dlclose(by_soname);
    dlclose(handle);
}

// Loads the sample from the path given by the VLCONFIG_SAMPLE macro, so a sample the parser cannot
// read fails here with its line and reason.
TEST(VLconfigLibrary, SampleFileReads)
{
    ASSERT_EQ(VLconfigInit(VLCONFIG_SAMPLE, 0, 0, 0, 0), 0) << VLconfigError();
    EXPECT_EQ(class_names("XSCREENCONFIG").size(), 1u);
}

} // namespace
