/*
 * Turns the inputs of one assistant's usage screen into the text, banners and figures to show. The
 * build function writes the subtitle, collects the banners that apply to the assistant and then
 * builds the figures of the chosen tab alone. The banner functions test their conditions in order
 * and return at the first match, so the order of the tests decides which message wins. The current
 * time is passed in, so the age checks and the figures of one build share the same moment.
 */
#include "Screens/Usage/UsageViewModel.h"

#include "Kit/Fmt.h"

namespace {

constexpr double staleReading = 3600;  // a reading older than this is called out
constexpr double freshConnector = 900; // a state file younger than this has just been written

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// "max 5x" → "Max 5x".
QString titleCase(const QString& text) {
    // A letter is raised only at the start or right after a space. In "max 5x" the m is raised,
    // while the 5 uses up the second word's start without being a letter, so the x stays small.
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter()) c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

QString lowerFirst(QString text) {
    // Guards the index below, which is not valid on an empty string.
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

// With the plan "max 5x" the line begins "Max 5x plan · Plan limits: ", goes on with the
// assistant's note and ends with where the tokens come from. The plan's part is left out when
// there is no plan or the plan has no name.
QString subtitleText(const UsageViewModel::Inputs& in) {
    const bool codex = in.assistant == Assistant::codex;
    const UsageSource& source = in.source;
    // Until there are aggregated figures only the reading message is shown, even if a plan is
    // already known.
    if (!source.agg)
        return codex ? QStringLiteral("Reading your Codex history…")
                     : QStringLiteral("Reading your Claude Code history…");
    QString text;
    if (source.plan && source.plan->plan) text = titleCase(fromStd(*source.plan->plan)) + QStringLiteral(" plan · ");
    text += QStringLiteral("Plan limits: ") + lowerFirst(fromStd(codex ? in.codexPlanNote : in.planSourceNote));
    text += QStringLiteral(" · Tokens from this computer");
    if (source.agg->isScanning) text += QStringLiteral(", still reading history");
    return text;
}

} // namespace

namespace UsageBanners {

// Returns at most one warning. The checks run from the missing plugin, through a missing reading
// and missing per-model limits, to an old reading, so an earlier cause hides the later ones.
std::optional<UsageBannerViewModel> connectorWarning(const UsageViewModel::Inputs& in, Instant now) {
    using Action = UsageBannerViewModel::Action;
    const Theme::Paint amber = Theme::Token::amber;
    // A plan that is already held skips this banner even when the plugin is not installed.
    if (!in.connectorInstalled && !in.plan)
        return UsageBannerViewModel{
            amber, QStringLiteral("Plan limits need the companion plugin"),
            QStringLiteral("Only a Claude session can read your plan’s limits. The companion plugin "
                           "passes them to this app; token charts work without it."),
            false, Action::setUp};
    // Past the first check, having no plan means that the connector is installed. The state must
    // also carry neither plan and be recent: one written 600 seconds ago shows this banner, one
    // written 1000 seconds ago falls through to the next check.
    if (!in.plan && in.connector && !in.connector->sessionPlan && !in.connector->appPlan &&
        now - in.connector->at < freshConnector)
        return UsageBannerViewModel{
            Theme::Token::accent, QStringLiteral("No plan limits reported yet"),
            QStringLiteral("On a Claude plan they arrive with a session’s next reply. Sessions using an API key, "
                           "Bedrock, Vertex or a gateway without a spend limit don’t report any: token usage here is "
                           "still complete, but the daily budget and other use need a plan."),
            true, Action::none};
    // Applies with no plan at all as well as with a plan that lists no model windows; the test for
    // a missing plan comes first, so the second never reads an empty optional.
    if (in.desktopAppPresent && in.connector && in.connector->appAccess == "needs-access" &&
        (!in.plan || in.plan->modelWindows().empty()))
        return UsageBannerViewModel{
            amber, QStringLiteral("Per-model limits need one more step"),
            QStringLiteral("In a Code session in the Claude desktop app, run /tarrow-connect-qby and "
                           "allow it, so the plugin can read the app’s full usage figures. Terminal "
                           "sessions can’t read them."),
            false, Action::none};
    // The comparison is strict: a reading exactly 3600 seconds old passes, and one 5400 seconds
    // old is called out with its age.
    if (in.plan && now - in.plan->at > staleReading)
        return UsageBannerViewModel{
            amber, QStringLiteral("Plan limits last read ") + Fmt::duration(now - in.plan->at) + QStringLiteral(" ago"),
            QStringLiteral("They update while a Claude session with the companion plugin is open."), false,
            Action::none};
    return std::nullopt;
}

// Independent of connectorWarning, so both can appear together. Its hide action sets
// hideDesktopOnlyNote in the model, and the next build then stops here.
std::optional<UsageBannerViewModel> desktopOnlyNote(const UsageViewModel::Inputs& in) {
    if (in.desktopAppPresent || in.hideDesktopOnlyNote || !in.connectorInstalled) return std::nullopt;
    return UsageBannerViewModel{
        Theme::Token::accent, QStringLiteral("Per-model limits and sidebar groups aren’t available on Linux"),
        QStringLiteral("Claude Code reports only your 5-hour and weekly limits. Per-model limits and the sidebar’s "
                       "groups are read through the Claude desktop app, which has no Linux version. Everything else "
                       "here works from the terminal alone."),
        true, UsageBannerViewModel::Action::hide};
}

std::optional<UsageBannerViewModel> codex(const UsageViewModel::Inputs& in, Instant now) {
    // Comes first because a plan or a missing plan says little when the files themselves could not
    // be understood.
    if (!in.codexRecognised)
        return UsageBannerViewModel{
            Theme::Token::amber, QStringLiteral("This version of Codex isn’t recognised yet"),
            QStringLiteral("Its recent files hold none of the figures this app reads, so they’re left "
                           "out rather than guessed. An update to Tarrow? will catch up."),
            false, UsageBannerViewModel::Action::none};
    if (!in.codexPlan) {
        // Until Codex's files have been read to their ends, a reading may still be found in
        // them and the token counts are not complete: the subtitle says the history is being read.
        if (!in.source.agg || in.source.agg->isScanning) return std::nullopt;
        // Reached only when the figures exist and the scan is over, which is what lets the text
        // call the token counts complete.
        return UsageBannerViewModel{
            Theme::Token::accent, QStringLiteral("No Codex plan limits read yet"),
            QStringLiteral("Codex records your plan’s limits with each reply. They’ll appear here "
                           "after its next one; token counts are already complete."),
            true, UsageBannerViewModel::Action::none};
    }
    if (now - in.codexPlan->at > staleReading)
        return UsageBannerViewModel{
            Theme::Token::amber,
            QStringLiteral("Codex plan limits last read ") + Fmt::duration(now - in.codexPlan->at) +
                QStringLiteral(" ago"),
            QStringLiteral("They update with each Codex reply, so they don’t include use since then "
                           "elsewhere."),
            false, UsageBannerViewModel::Action::none};
    return std::nullopt;
}

} // namespace UsageBanners

// The position of a title is its tab's index: the picker reports it and the view model stores it
// as tab.
const QStringList UsageViewModel::tabTitles = {QStringLiteral("Overview"), QStringLiteral("Tokens"),
                                               QStringLiteral("Projects"), QStringLiteral("Models")};

UsageViewModel UsageViewModel::build(const Inputs& in, Instant now) {
    const bool codex = in.assistant == Assistant::codex;
    UsageViewModel vm;
    vm.subtitle = subtitleText(in);
    vm.tab = static_cast<int>(in.tab);
    if (codex) {
        if (auto banner = UsageBanners::codex(in, now)) vm.banners.push_back(*banner);
    } else {
        // The warning is pushed before the note, and the view lists the banners in this order.
        if (auto warning = UsageBanners::connectorWarning(in, now)) vm.banners.push_back(*warning);
        if (auto note = UsageBanners::desktopOnlyNote(in)) vm.banners.push_back(*note);
    }

    const UsageSource& source = in.source;
    // Both tab and shown derive from in.tab, so the visible widget and the figures agree. A
    // UsageTab value without a case here would leave shown at its first alternative, an empty
    // overview.
    switch (in.tab) {
    // The hourly chart needs the aggregated figures, so it stays a default, empty one until they
    // exist.
    case UsageTab::overview:
        vm.shown = UsageOverviewTabViewModel{
            UsageOverviewViewModel::build({&source, in.settings, in.connectorInstalled}, now, in.zone, in.locale),
            source.agg ? StackedBarsViewModel::hourly(*source.agg, now, in.zone, in.locale) : StackedBarsViewModel{}};
        break;
    case UsageTab::tokens: vm.shown = TokensTabViewModel::build(source, in.settings, now, in.zone, in.locale); break;
    case UsageTab::projects:
        vm.shown = ProjectsTabViewModel::build(
            {&source, in.period, in.collapsedGroups, in.desktopAppPresent, &in.connector}, now, in.zone, in.locale);
        break;
    case UsageTab::models: vm.shown = ModelsTabViewModel::build(source, in.settings, now, in.zone, in.locale); break;
    }
    return vm;
}
