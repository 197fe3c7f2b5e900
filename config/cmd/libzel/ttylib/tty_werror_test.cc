// werror on a plain terminal (curses off): what it prints on standard output
// and how far it reads standard input.
#include "tty_werror.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Shown {
    std::string out;  // what werror printed
    std::string rest; // the input it left unread
};

// Runs werror in a child whose standard input holds `input` (then ends) and
// whose standard output is captured.
template <typename Call>
Shown run_werror(const std::string &input, Call call)
{
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(out[0]);
        alarm(10); // a wait that never ends fails the test instead of hanging it
        call();
        std::string rest;
        for (int c; (c = std::fgetc(stdin)) != EOF;)
            rest += static_cast<char>(c);
        std::printf("|%s", rest.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "werror did not return";
    size_t bar = text.rfind('|');
    return {text.substr(0, bar), bar == std::string::npos ? "" : text.substr(bar + 1)};
}

TEST(WerrorPlain, PrintsTheMessageAndPromptAndReadsUpToReturn)
{
    Shown shown = run_werror("x y\nnext line\n", [] { werror(nullptr, 0, 0, 80, "%s\n%s", "first", "100% sure"); });
    EXPECT_EQ(shown.out, "\nfirst\n100% sure\nPress Return to continue");
    EXPECT_EQ(shown.rest, "next line\n") << "keys other than Return are ignored, input after Return stays";
}

TEST(WerrorPlain, EndOfInputCountsAsReturn)
{
    Shown shown = run_werror("no return here", [] { werror(nullptr, 0, 0, 80, "%s", "gone"); });
    EXPECT_EQ(shown.out, "\ngone\nPress Return to continue");
    EXPECT_EQ(shown.rest, "");
}

TEST(WerrorPlain, WithoutAMessageShowsOnlyThePrompt)
{
    Shown shown = run_werror("\n", [] { werror(nullptr, 0, 0, 80, nullptr); });
    EXPECT_EQ(shown.out, "\nPress Return to continue");
}

} // namespace
