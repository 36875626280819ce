#pragma once
// A screen that a home screen opens as a start page, from a tile, a row or the menu: after a full
// refresh of the home screen it rebuilds its content from the database.
class UpdatableScreen {
public:
    virtual ~UpdatableScreen() = default;
    virtual void updateView() = 0;
};
