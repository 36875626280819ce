#pragma once
// Keeps every screen on show in step with the ledger: after a change, each shown UpdatableScreen
// rebuilds itself from the ledger. However many changes one turn of the run loop makes (a write
// names several home sections, a received batch many rows), the screens are redrawn once, after it.
class ScreenRefresh {
public:
    // Called for every change of the ledger; the redraw follows on the main run loop.
    static void ledgerChanged();
    // Redraws every shown UpdatableScreen now.
    static void redrawShownScreens();
};
