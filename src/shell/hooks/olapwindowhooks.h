// The manager's OLAP report window: the Reports menu and the report
// commands open it, its drill-down shows the receipt viewer, and its video
// button starts the viewer program.
#pragma once

namespace vq {

class TCustomIniFile;

// The manager's start-up sets the hooks.
void InstallOlapReportWindow();
// LongTimeout and VideoViewProgram of section REFEDIT.
void LoadOlapWindowSettings(const TCustomIniFile& ini);

}  // namespace vq
