// Linked into every test program, so that one runs alone as CTest runs it, with no set-up: unless the caller chose a
// platform, the windows go to Qt's offscreen platform (the screen the tests are written for, display or not), and
// without a run-time folder Qt gets a private one that goes at the end instead of a runtime-USER folder left in /tmp.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

bool unset(const char *name)
{
    const char *value = std::getenv(name);
    return value == nullptr || *value == '\0';
}

class TestStart
{
public:
    TestStart()
    {
        if (unset("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (unset("XDG_RUNTIME_DIR")) {
            const char *temporary = std::getenv("TMPDIR");
            if (temporary == nullptr || *temporary == '\0')
                temporary = "/tmp";
            std::string pattern = std::string(temporary) + "/zel-test-runtime-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) { // made with mode 0700, as a run-time folder must be
                runtimeFolder = pattern;
                ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
            }
        }
    }

    ~TestStart()
    {
        if (runtimeFolder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder, ignored);
    }

    TestStart(const TestStart &) = delete;
    TestStart &operator=(const TestStart &) = delete;

private:
    std::string runtimeFolder;
};

// Built before main, so before the test's QApplication reads the environment.
const TestStart testStart;

} // namespace
