window.externe = 42;
