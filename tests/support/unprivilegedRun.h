#pragma once

#include <QString>

/// Whether this process is held to file mode bits: a file of mode 0 that it made cannot be opened. Root is not, so
/// a test of an unreadable file means nothing there unless it runs again as an ordinary user (below).
[[nodiscard]] bool modeBitsBind();

/// Whether this process is such a run again of one row (see runRowUnprivileged).
[[nodiscard]] bool isUnprivilegedRun();

struct UnprivilegedRun {
    enum class Outcome {
        Passed,
        Failed,
        Impossible,
    };
    Outcome outcome = Outcome::Impossible;
    /// The user the row ran as, "name (uid N)".
    QString account;
    /// The row's own messages (its qInfo lines) when it passed; its whole output when it failed; why it could not
    /// run when it was impossible.
    QString report;
};

/// Runs one row of a test function of this test binary again as an unprivileged user, through setpriv. The user
/// "zeltest" is created when missing (root may). The run gets a home, temporary and runtime folder of its own, removed
/// afterwards. Impossible when this process is not root or the user, setpriv or the binary cannot be had.
[[nodiscard]] UnprivilegedRun runRowUnprivileged(const QString &testFunction, const QString &row);
