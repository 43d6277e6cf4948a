// replaced as the embedded database is built
