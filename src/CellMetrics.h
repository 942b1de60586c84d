// How evenly a projection spreads the cube-sphere's cells over the sphere: each cell's area and
// the grid's ratios, measured on the unit sphere with great-circle edges between the corners
// that the mesh draws. No GL here.
#pragma once

#include "Projection.h"
#include "UninitialisedVector.h"

struct CellMetrics
{
    // One spherical area per cell on the unit sphere, in the order the flat mesh emits its
    // cells (face 0..5, then row by row within a face), so that cell k of a flat mesh is
    // vertices 4k..4k+3.
    UninitialisedVector<double> cellAreas;
    double meanArea = 0;                 // 4 pi / cell count
    double areaRatio = 0;                // largest / smallest cell
    double edgeRatio = 0;                // longest / shortest cell edge, as angles
    double diagonalRatio = 0;            // longest / shortest cell diagonal, as angles
    double maxAngleDeviationDegrees = 0; // of a cell's corner angle from 90 degrees
    double blockAreaRatio = 0;           // over blocks of 8 x 8 cells; 0 when subdivision % 8 != 0
};

// The metrics of the mesh of this projection and subdivision (zero or less becomes 1, as in the
// mesh). The work is spread over `threads` threads (0: one per core, fewer for small grids); the
// figures do not depend on how many.
CellMetrics measureCells(Projection projection, int subdivision, unsigned int threads = 0);
