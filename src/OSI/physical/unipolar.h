// unipolar.h: unipolar line coding on the physical layer. Nothing is defined here yet.
#pragma once
