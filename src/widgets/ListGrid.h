#pragma once

class QTableWidget;

// The common look of the small list grids of the editing windows.
namespace ListGrid {

// Fixed row height, no row header, resizable columns, whole-row selection, every cell centred
// vertically and column 0 (the row number) also centred horizontally.
void setUp(QTableWidget *grid, int rowHeight);

}  // namespace ListGrid
