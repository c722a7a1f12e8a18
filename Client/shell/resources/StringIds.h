#pragma once
// Numbers of the string-table entries that the code loads by name.
namespace StringId {
constexpr int TitleWithVersion = 129;
constexpr int GameExecutable = 130;
constexpr int OwnLauncherVersion = 131;
constexpr int PatchPlanLocked = 132;
constexpr int VersionFile = 134;
constexpr int GlobalCfg = 135;
constexpr int MonitoredStartSwitch = 136;
constexpr int PatchesFolder = 137;
constexpr int LauncherCfg = 138;
constexpr int PatchPlanName = 139;
constexpr int PatchApplier = 140;
constexpr int DefaultHost = 141;
constexpr int DefaultPort = 142;
constexpr int NeedsAdministrator = 143;
constexpr int GameRoot = 144;
constexpr int MainWindowHeight = 145;
constexpr int MainWindowWidth = 146;
constexpr int SeedServers = 147;  // the HTTP seed servers, web seeds of every torrent, separated by ';'
constexpr int BrowserTooOld = 148;
constexpr int NetworkDrive = 149;
constexpr int MainWindowPositionKey = 150;
constexpr int PageNeverReady = 151;
constexpr int FirewallRuleName = 152;
constexpr int FirewallRuleGrouping = 153;
constexpr int FirewallRuleDescription = 154;
constexpr int FirewallDialogWidth = 155;
constexpr int FirewallDialogHeight = 156;
constexpr int FirewallDialogPositionKey = 157;
constexpr int FirewallAsksFirst = 158;
constexpr int PathWithHash = 159;
constexpr int ManualPatchTitle = 160;
constexpr int ManualPatchFilter = 161;
constexpr int ManualPatchOtherVersion = 162;
constexpr int ManualPatchNotAnnounced = 163;
constexpr int ManualPatchFilesMissing = 164;
constexpr int ManualPatchConfirm = 165;
// The patch from a folder: its files are not what their signed version files list, or
// could not be copied into the launcher's folder; its patch does not lead to a newer version.
constexpr int ManualPatchApplierRefused = 192;
constexpr int ManualPatchNotCopied = 193;
constexpr int ManualPatchNotNewer = 194;
constexpr int DemoMarker = 166;
constexpr int DefaultHostPath = 167;
constexpr int PatchesHistoryName = 168;
constexpr int CurrentVersionName = 169;
constexpr int LauncherTorrentName = 170;
constexpr int GameName = 172;
// A launcher running as root refuses a tree that another user can change, or that it cannot check.
constexpr int RootRefusesTree = 177;
constexpr int RootCannotCheckTree = 178;
// ... because an ACL lets another user write, or because a settings file has several names.
constexpr int RootRefusesAcl = 185;
constexpr int RootRefusesLinkedSettings = 186;
// The player's launcher does not ask for administrator rights: root would run what others can change.
constexpr int RootNotAskedFor = 195;
// A launcher folder whose name is not UTF-8 text.
constexpr int FolderNameNotText = 190;
// The patch applier did not start once the window had closed.
constexpr int ApplierNotStarted = 191;
// A game folder the launcher cannot write, and no elevation would help.
constexpr int FolderOnReadOnlySystem = 380;
constexpr int FolderNotWritable = 381;
// The player's window when no elevated instance could run, with its two answers.
constexpr int ElevationPkexecMissing = 382;
constexpr int ElevationCancelled = 383;
constexpr int ElevationRefused = 384;
constexpr int ElevationEndedUnexpectedly = 385;
constexpr int ButtonTryAgain = 386;
constexpr int ButtonExit = 387;
// The buttons of the file chooser and of the questions.
constexpr int ButtonOpen = 173;
constexpr int ButtonCancel = 174;
constexpr int ButtonYes = 175;
constexpr int ButtonNo = 176;
constexpr int FirewallDragStripWidth = 315;
constexpr int FirewallDragStripHeight = 317;
constexpr int FirewallPostPositionKey = 334;
constexpr int FirewallPostHeight = 551;
}  // namespace StringId

// Resource numbers of the embedded data.
namespace ResourceId {
constexpr int UiArchive = 103;
}  // namespace ResourceId
