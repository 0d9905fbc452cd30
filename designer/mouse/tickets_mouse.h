#pragma once
// Hit tests of the ticket designer's mouse press (the picture test, shared with the auction
// designer, is mouseediting::_POINTINIMAGE in mouse_editing.h).

class TICKETS;

// The press point lies on a shown text block, number, seat or description field.
bool _POINTINTEXT2(const TICKETS& window);
// All twenty text blocks exist: no further one can be added.
bool _OUTOFTEXTOBJECTS2(const TICKETS& window);
