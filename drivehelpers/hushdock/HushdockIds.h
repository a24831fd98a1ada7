/*
 * Holds the identifiers, names and method slots that registration, activation and call dispatch
 * share, so that the registry entries and the running server agree.
 */
#pragma once

namespace zel::hushdock {

// Both the registry entries and the class object use this text. The braces are cut off for the
// AutoPlay handler list.
constexpr const char* kClsidAutorunMonitor = "{743A444F-0927-4AA3-9873-F87B2479782A}";
constexpr const char* kClassDescription = "AutorunMonitor Class";
constexpr const char* kProgId = "Hushdock.AutorunMonitor.1";
constexpr const char* kVersionIndependentProgId = "Hushdock.AutorunMonitor";
constexpr const char* kAppId = "{9EEEBCFE-FC14-485F-924F-6F85EEBB0E2B}";
constexpr const char* kTypeLibId = "{E54B1F3B-FDF7-4143-9B8E-3F4F7D21E675}";
constexpr const char* kTypeLibName = "Hushdock 1.0 Type Library";

constexpr const char* kIidAutorunMonitor = "{5FCDE039-ABBF-492D-BF91-1057836FF56B}";
constexpr const char* kIidAutorunMonitorInternal = "{717DD6BD-4048-4F4F-A7E9-01F77625E6A4}";
constexpr const char* kIidQueryCancelAutoPlay = "{DDEFE873-6997-4E68-BE26-39B633ADBE12}";

// Method slots after the three IUnknown methods.
namespace method {
// Slots count from 0 within each interface, so a number means nothing without its interface id.
constexpr unsigned InitializeMonitorAndResetWatchdog = 0; // IAutorunMonitor
constexpr unsigned TerminateServer = 1; // IAutorunMonitor
constexpr unsigned AllowAutoPlay = 0; // IQueryCancelAutoPlay
constexpr unsigned CheckForTimeout = 0; // IZELAutorunMonitorInternal
} // namespace method

} // namespace zel::hushdock
