/*
 * Turns the program's arguments into an Answer before an application object exists. The answer is
 * either an exit code with text for the normal or the error output, or the choices to start with.
 * Nothing is printed and nothing exits here; that is left to the caller.
 */
#include "Shell/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace CommandLine {

namespace {

// The options QGuiApplication and QApplication read themselves, with whether each takes a value.
const std::vector<std::pair<const char*, bool>> qtOptions = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"display", true},         {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},           {"widgetcount", false},  {"nograb", false},
    {"dograb", false}};

} // namespace

// The order decides which answer wins. Errors come first, so --help with an unknown option gives 2
// and not the help; --help goes before --version, and both work in a build without demonstration
// data.
Answer read(const QStringList& arguments, const QString& version, bool hasDemoData) {
    QCommandLineParser parser;
    // "-platform offscreen" is one of Qt's options, not the letters p, l, a…
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tarrow? shows what your AI coding assistants' sessions are doing and what they left running."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Show demonstration data instead of this computer's sessions."));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("Save screenshots of every screen and a report on window behaviour in <folder>, then exit."),
        QStringLiteral("folder"));
    parser.addOption(help);
    parser.addOption(showVersion);
    parser.addOption(demo);
    parser.addOption(snapshot);
    // Declared only so that the parser accepts them; their values are not read here. Whether one
    // takes a value matters: otherwise "offscreen" in "-platform offscreen" would be refused as an
    // unexpected argument.
    for (const auto& [name, takesValue] : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(),
                                  takesValue ? QStringLiteral("value") : QString());
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    const QString program = arguments.isEmpty() ? QStringLiteral("tarrow") : QFileInfo(arguments.first()).fileName();
    // The parser names the program from the application object, which does not exist yet:
    // the first line is written here.
    QString usage = parser.helpText();
    // Everything before the first line break is replaced; the break itself and the rest of the
    // help are kept.
    usage = QStringLiteral("Usage: %1 [options]").arg(program) + usage.mid(usage.indexOf(QLatin1Char('\n')));
    // parse() only reports a failure, whereas process() would print and exit by itself.
    if (!parser.parse(arguments))
        return {2, {}, program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n') + usage};
    if (!parser.positionalArguments().isEmpty())
        return {2,
                {},
                program + QStringLiteral(": unexpected argument \u2018") + parser.positionalArguments().first() +
                    QStringLiteral("\u2019.\n") + usage};
    if (parser.isSet(help)) return {0, usage, {}};
    if (parser.isSet(showVersion)) return {0, QStringLiteral("Tarrow %1\n").arg(version), {}};
    if (parser.isSet(demo) && !hasDemoData)
        return {1, {}, program + QStringLiteral(": this build has no demonstration data (--demo).\n")};
    Answer go;
    go.demo = parser.isSet(demo);
    if (parser.isSet(snapshot)) {
        // The parser takes whatever follows as the value: `--snapshot --demo` would save into a
        // folder named "--demo".
        const QString folder = parser.values(snapshot).first();
        // An empty value, as in "--snapshot=", is refused too. A folder whose name does start with
        // a dash can still be given as "./-shots".
        if (folder.isEmpty() || folder.startsWith(QLatin1Char('-')))
            return {
                2, {}, program + QStringLiteral(": --snapshot needs the folder to save the screenshots in.\n") + usage};
        go.snapshotFolder = folder;
    }
    // Set only when something special was asked for. With both options the demo's wording is used.
    if (go.demo || go.snapshotFolder)
        go.whenRunning = program + QStringLiteral(": Tarrow? is already running; quit it to ") +
                         (go.demo ? QStringLiteral("see the demo.\n") : QStringLiteral("take the screenshots.\n"));
    return go;
}

} // namespace CommandLine
