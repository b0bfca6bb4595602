#pragma once
// A table view: rows in sections from a data source (a new cell for every request),
// heights and selection through a delegate, no separators.
#include "ComPlatfrom/kit/ScrollView.h"

#include <vector>

namespace stage::account {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& table) {
        (void)table;
        return 1;
    }
    virtual int numberOfRowsInSection(TableView& table, int section) = 0;
    virtual std::shared_ptr<View> cellForRowAtIndexPath(TableView& table, IndexPath path) = 0;
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView& table, IndexPath path) {
        (void)table;
        (void)path;
        return 44;
    }
    virtual void didSelectRowAtIndexPath(TableView& table, IndexPath path) {
        (void)table;
        (void)path;
    }
};

class TableView : public ScrollView {
public:
    static std::shared_ptr<TableView> create(const Rect& frame);
    void setDataSource(std::weak_ptr<TableViewDataSource> source) { dataSource_ = std::move(source); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Asks the data source for everything again and lays the cells out top to bottom.
    void reloadData();
    int numberOfSections() const { return static_cast<int>(rows_.size()); }
    int numberOfRowsInSection(int section) const;
    // The cell of a row, or none.
    std::shared_ptr<View> cellAt(IndexPath path) const;
    // What a tap on the row does: tells the delegate.
    void selectRow(IndexPath path);

protected:
    explicit TableView(const Rect& frame) : ScrollView(frame) {}
    void tappedAt(Point point) override;

private:
    struct Row {
        IndexPath path;
        std::shared_ptr<View> cell;
    };
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::vector<std::vector<Row>> rows_;
};

}  // namespace stage::account
