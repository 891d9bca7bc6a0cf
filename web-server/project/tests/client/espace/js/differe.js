QV.differe = true;
