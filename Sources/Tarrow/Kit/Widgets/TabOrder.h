#pragma once
// The order Tab takes through a page: the order its layouts place its controls in, top to bottom
// and leading to trailing as it reads, whatever order they were made in. Qt chains a control
// in the order it is made, so one made later (a banner, a count tile or a row that arrives with
// a refresh) would come after everything made before it, below it on the page or not.

class QWidget;

// Chains the Tab stops inside `page` in the order its layouts place them, starting where the
// first of them now is. A widget outside its parent's layout (a button laid over a strip) follows
// the ones laid out, in the order they were made; a control with a focus proxy keeps its inside.
void chainInReadingOrder(QWidget* page);
