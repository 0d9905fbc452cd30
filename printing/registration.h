#pragma once
// Registers the ticket designer's print command ("PRINTIT": the designer toolbar's Print Tickets
// button and the preview popup's "&Print this ticket") by name. Safe to call more than once.
void REGISTERTICKETPRINTING();
