var s = `a${ {k:1}.k }b`;
x = /[/]\//gi.test(y) / 2;
/*[IF DEBUG]*/ assert(a, f(b)); /*[ENDIF DEBUG]*/
require.ressource("r");
