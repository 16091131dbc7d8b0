#pragma once
// Showing a summary table in a cell-parameter grid.

struct SummaryTable;
class TStrColGrid;

// Shows `summary` in `grid`: the titles centred in the title row, every data row with its texts
// and cell looks (alignment, text colour, fill), and as many rows as the table has. Earlier cell
// parameters are removed. Neighbouring cells of one column with the same look share one range
// parameter, so a long list keeps the grid's parameter list short.
void showSummary(TStrColGrid *grid, const SummaryTable &summary);
