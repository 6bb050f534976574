// The windows of the scanner's side: the scan dialog that stands for the
// source's own window (the device's scan mode, resolution and source, then
// Scan or Close), the choice of the source among the devices found, and the
// progress of a scan under way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sane_scanner.h"

class wxWindow;
class ScanThread;

// The resolutions offered when a device allows a range.
inline constexpr int kOfferedResolutions[] = {75, 100, 150, 200, 300, 600, 1200, 2400};

// The resolutions to offer: a device's list as it is, or those of the
// common ones inside its range, with the current value among them.
std::vector<int> ResolutionChoices(const QV::Platform::SaneOption& option, int current);

// Shows the scan dialog over the parent; on Scan the device takes the chosen
// options and MSG_XFERREADY is answered, on Close MSG_CLOSEDSREQ.
uint16_t RunScanDialog(QV::Platform::SaneDevice& device, wxWindow* parent);

// The device the user picks, nothing for Cancel or an empty list.
std::optional<std::string> ChooseScanSource(const std::vector<QV::Platform::SaneDeviceInfo>& devices,
                                            const std::string& current, wxWindow* parent);

// Starts the scan's worker and waits for its end under a progress dialog over
// the parent (the wait cursor on the program's windows), whose Cancel asks the
// worker to stop; the toolkit's events are handled meanwhile.
void WaitForScan(ScanThread& scan, wxWindow* parent);

// Runs the search for devices on a worker and waits for its end under the
// wait cursor, handling the toolkit's events: the program's windows draw and
// answer the desktop meanwhile, while the user's input to them waits for the
// end. What the search throws is thrown again here.
void WaitForDeviceSearch(const std::function<void()>& search);
