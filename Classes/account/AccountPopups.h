// Where the account's requests meet the shared popup widgets: the network-error popup and the
// loading overlay of the running scene.
#pragma once

namespace AccountPopups {

// Shows the network-error popup over the running scene (queued like every popup).
void showErrorPopup();
// Takes away the loading overlay of the running scene, if one is shown.
void stopLoadingOverlay();
// A popup over a running loading overlay has closed: the overlay freezes its screen again.
void popupClosedOverLoading();

}  // namespace AccountPopups
