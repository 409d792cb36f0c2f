// The command line read by Qt's parser: the folder argument made a path the control window can open.
#include "commandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace startup
{

namespace
{

const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and end."));
const QCommandLineOption version(
    {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the program's version and end."));
const QCommandLineOption start(QStringLiteral("start"),
    QStringLiteral("Start the show at once, with the saved options (of FOLDER when one is given)."));

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "Shows the JPEG, GIF and BMP pictures of a folder one after another, full screen.\n"
        "FOLDER is chosen as if typed into the folder box; a picture stands for its folder. When the program runs "
        "already, the folder is handed to it."));
    parser.addOptions({help, version, start});
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
        QStringLiteral("The folder to show: a path, a file:// address, or a picture in the folder."),
        QStringLiteral("[FOLDER]"));
}

// The program's own form, a drive letter and a colon, is the jump box's and left as it is.
bool isProgramPath(const QString &text)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return drive.match(text).hasMatch();
}

QString folderOf(const QString &argument, const QString &workingFolder)
{
    QString path = argument;
    const QUrl url(argument);
    if (url.isValid() && url.scheme().size() > 1) {
        if (!url.isLocalFile())
            return argument; // no local path: it fails to open as a typed one would
        path = url.toLocalFile();
    } else if (isProgramPath(argument)) {
        return argument;
    }
    path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? info.absolutePath() : path;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QString &workingFolder)
{
    const QString program = arguments.isEmpty() ? QStringLiteral("zel-slideshow") : arguments.first();
    QCommandLineParser parser;
    describe(parser);
    CommandLine line;
    const auto refuse = [&](const QString &reason) {
        line.action = CommandLine::Action::Refuse;
        line.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                        .arg(QFileInfo(program).fileName(), reason);
        return line;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Answer;
        line.text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Answer;
        line.text = QStringLiteral("zel-slideshow " ZEL_VERSION "\n");
        return line;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return refuse(QStringLiteral("one folder at most, not %1").arg(folders.size()));
    if (!folders.isEmpty() && !folders.first().isEmpty())
        line.folder = folderOf(folders.first(), workingFolder);
    line.start = parser.isSet(start);
    return line;
}

bool asksOnlyForAnswer(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    return parser.parse(arguments) && (parser.isSet(help) || parser.isSet(version));
}

} // namespace startup
